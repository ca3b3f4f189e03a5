// The persisted form of the active comparison and how it is read back.
// Fields this version does not know are kept aside, not rejected, so that a
// later version's additions survive a save by this one.

import { z } from 'zod';
import { parseComparisonProfile } from '../../contract/profile';
import {
  createDefaultWorkspace,
  MAIN_TABS,
  type AppliedProfile,
  type ComparisonWorkspace,
  type InputFile,
} from '../model/comparisonWorkspace';
import {
  comparisonSettingsSchema,
  coreStoredSettings,
  storedSettingsFields,
  type StoredSettings,
} from '../model/comparisonSettings';

export const SESSION_SLOT_KEY = 'kelvorin.session.v1';
export const MAX_SNAPSHOT_CONTENT = 4_000_000;
export const MAX_SNAPSHOT_TEXT = 4_000_000;
export const MAX_FILENAME = 4096;
export const MAX_SAVED_AT = 8.64e15;

const profileSchema = z.custom<AppliedProfile>((value) => parseComparisonProfile(value).ok);

const knownFields = {
  v: z.literal(1),
  inputStage: z.enum(['editing', 'results']).optional(),
  leftContent: z.string().max(MAX_SNAPSHOT_CONTENT),
  rightContent: z.string().max(MAX_SNAPSHOT_CONTENT),
  leftFilename: z.string().max(MAX_FILENAME),
  rightFilename: z.string().max(MAX_FILENAME),
  mainTab: z.enum(MAIN_TABS as [string, ...string[]]),
  appliedProfile: profileSchema.nullable().optional(),
  ...storedSettingsFields,
  savedAt: z.number().int().min(0).max(MAX_SAVED_AT),
};

const KNOWN_KEYS = new Set(Object.keys(knownFields));
const snapshotSchema = z.object(knownFields);

export type ComparisonSnapshot = {
  v: 1;
  inputStage?: 'editing' | 'results';
  leftContent: string;
  rightContent: string;
  leftFilename: string;
  rightFilename: string;
  mainTab: ComparisonWorkspace['mainTab'];
  appliedProfile?: AppliedProfile | null;
  savedAt: number;
} & StoredSettings;

export type UnknownFields = Readonly<Record<string, unknown>>;

export type SlotReading =
  | { readonly kind: 'empty' }
  | { readonly kind: 'corrupt' }
  | { readonly kind: 'unsupported'; readonly version: number }
  | {
      readonly kind: 'migrated';
      readonly snapshot: ComparisonSnapshot;
      readonly unknownFields: UnknownFields;
    };

export function readSnapshotText(text: string | null): SlotReading {
  if (text === null) return { kind: 'empty' };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { kind: 'corrupt' };
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    return { kind: 'corrupt' };
  }
  const record = parsed as Record<string, unknown>;
  const version = record.v;
  if (typeof version !== 'number' || !Number.isInteger(version)) return { kind: 'corrupt' };
  if (version !== 1) return { kind: 'unsupported', version };
  const result = snapshotSchema.safeParse(record);
  if (!result.success) return { kind: 'corrupt' };
  const unknownFields: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) {
    if (!KNOWN_KEYS.has(key)) unknownFields[key] = value;
  }
  return { kind: 'migrated', snapshot: result.data as ComparisonSnapshot, unknownFields };
}

/** The fields of a workspace that the slot saves; a change of any restarts the wait. */
export interface SavedFields {
  readonly inputStage: ComparisonWorkspace['inputStage'];
  readonly leftContent: string;
  readonly rightContent: string;
  readonly leftFilename: string;
  readonly rightFilename: string;
  readonly mainTab: ComparisonWorkspace['mainTab'];
  readonly appliedProfile: AppliedProfile | null;
  readonly showInlineDiff: boolean;
  readonly ignoreWhitespace: boolean;
  readonly showWhitespace: boolean;
  readonly structuredDiff: boolean;
  readonly unifiedView: boolean;
}

/** A temporary URL cannot be restored: that side is saved empty, name included. */
function savedSide(file: InputFile): { content: string; filename: string } {
  return file.content.startsWith('blob:')
    ? { content: '', filename: '' }
    : { content: file.content, filename: file.filename };
}

export function savedFieldsOf(workspace: ComparisonWorkspace): SavedFields {
  const left = savedSide(workspace.leftFile);
  const right = savedSide(workspace.rightFile);
  return {
    inputStage: workspace.inputStage,
    leftContent: left.content,
    rightContent: right.content,
    leftFilename: left.filename,
    rightFilename: right.filename,
    mainTab: workspace.mainTab,
    appliedProfile: workspace.appliedProfile,
    ...coreStoredSettings(workspace),
  };
}

export function sameSavedFields(a: SavedFields, b: SavedFields): boolean {
  return (Object.keys(a) as (keyof SavedFields)[]).every((key) => a[key] === b[key]);
}

/** The record to write: the known fields laid over the carried unknown ones. */
export function buildSnapshotText(
  fields: SavedFields,
  unknownFields: UnknownFields,
  savedAt: number,
): string {
  const snapshot: ComparisonSnapshot = { v: 1, savedAt, ...fields };
  return JSON.stringify({ ...unknownFields, ...snapshot });
}

export function workspaceFromSnapshot(snapshot: ComparisonSnapshot): ComparisonWorkspace {
  const side = (content: string, filename: string): InputFile =>
    content.startsWith('blob:') ? { content: '', filename: '' } : { content, filename };
  const mainTab = snapshot.mainTab;
  return {
    ...createDefaultWorkspace(),
    inputStage: snapshot.inputStage ?? 'results',
    leftFile: side(snapshot.leftContent, snapshot.leftFilename),
    rightFile: side(snapshot.rightContent, snapshot.rightFilename),
    mainTab,
    appliedProfile: snapshot.appliedProfile ?? null,
    ...comparisonSettingsSchema.parse(snapshot),
    folderEverOpened: mainTab === 'folder',
  };
}
