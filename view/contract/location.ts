import { z } from 'zod';
import { defineRecord, type RuleContext } from './issues';
import {
  boundedString,
  identifierSchema,
  nonNegativeIntegerSchema,
  positiveIntegerSchema,
} from './primitives';

const common = {
  schemaVersion: z.literal(1),
  artifactId: identifierSchema.nullable(),
};

const cellPositionStructure = z.strictObject({
  row: positiveIntegerSchema,
  column: positiveIntegerSchema,
});

export const lineLocationStructure = z.strictObject({
  kind: z.literal('line'),
  ...common,
  startLine: positiveIntegerSchema,
  endLine: positiveIntegerSchema,
  startColumn: positiveIntegerSchema.nullable(),
  endColumn: positiveIntegerSchema.nullable(),
});

export const textRangeLocationStructure = z.strictObject({
  kind: z.literal('textRange'),
  ...common,
  blockId: identifierSchema.nullable(),
  startOffset: nonNegativeIntegerSchema,
  endOffset: nonNegativeIntegerSchema,
});

export const pageLocationStructure = z.strictObject({
  kind: z.literal('page'),
  ...common,
  pageNumber: positiveIntegerSchema,
});

export const regionLocationStructure = z.strictObject({
  kind: z.literal('region'),
  ...common,
  surface: z.enum(['page', 'slide', 'image']),
  surfaceNumber: positiveIntegerSchema.nullable(),
  coordinateSystem: z.enum(['normalized', 'pixels', 'points']),
  x: z.number().min(0),
  y: z.number().min(0),
  width: z.number().positive(),
  height: z.number().positive(),
});

export const cellLocationStructure = z.strictObject({
  kind: z.literal('cell'),
  ...common,
  sheet: boundedString(1, 512),
  start: cellPositionStructure,
  end: cellPositionStructure,
});

export const slideLocationStructure = z.strictObject({
  kind: z.literal('slide'),
  ...common,
  slideNumber: positiveIntegerSchema,
});

export const fileLocationStructure = z.strictObject({
  kind: z.literal('file'),
  ...common,
  relativePath: boundedString(1, 16384),
});

export const locationStructure = z.discriminatedUnion('kind', [
  lineLocationStructure,
  textRangeLocationStructure,
  pageLocationStructure,
  regionLocationStructure,
  cellLocationStructure,
  slideLocationStructure,
  fileLocationStructure,
]);
export type Location = z.infer<typeof locationStructure>;
export type LocationKind = Location['kind'];

/** A normalised relative path: no root, drive, backslash, NUL, or empty, `.` or `..` segment. */
export function isNormalizedRelativePath(path: string): boolean {
  if (path.startsWith('/') || path.includes('\\') || path.includes('\0')) return false;
  if (/^[A-Za-z]:/.test(path)) return false;
  return path.split('/').every((segment) => segment !== '' && segment !== '.' && segment !== '..');
}

export function checkLocation(location: Location, context: RuleContext): void {
  switch (location.kind) {
    case 'line':
      if (location.endLine < location.startLine) {
        context.issue(['endLine'], '終了行は開始行以降である必要があります');
      }
      if (
        location.startLine === location.endLine &&
        location.startColumn !== null &&
        location.endColumn !== null &&
        location.endColumn < location.startColumn
      ) {
        context.issue(['endColumn'], '終了列は開始列以降である必要があります');
      }
      return;
    case 'textRange':
      if (location.endOffset < location.startOffset) {
        context.issue(['endOffset'], '終了位置は開始位置以降である必要があります');
      }
      return;
    case 'region': {
      if (location.surface !== 'image' && location.surfaceNumber === null) {
        context.issue(['surfaceNumber'], 'ページ／スライド領域には番号が必要です');
      }
      const { x, y, width, height } = location;
      if (
        location.coordinateSystem === 'normalized' &&
        [x, y, width, height, x + width, y + height].some((value) => value > 1)
      ) {
        context.issue([], '正規化座標の領域は0〜1の範囲内である必要があります');
      }
      return;
    }
    case 'cell':
      if (location.end.row < location.start.row || location.end.column < location.start.column) {
        context.issue(['end'], 'セル範囲の終了位置は開始位置以降である必要があります');
      }
      return;
    case 'file':
      if (!isNormalizedRelativePath(location.relativePath)) {
        context.issue(['relativePath'], 'ファイル位置は正規化した相対パスで指定します');
      }
      return;
    case 'page':
    case 'slide':
      return;
  }
}

export const locationRecord = defineRecord('Location', locationStructure, checkLocation);
export const locationSchema = locationRecord.schema;
export const parseLocation = locationRecord.parse;
