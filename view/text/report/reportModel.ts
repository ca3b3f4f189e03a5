// What a report is made of: the input it is built from, the rows it keeps
// (3 rows around every change, the rest folded into skip items), and the
// names of its files.

import { languageForFileName } from '../presentation/languages';
import type { DiffRow, DiffStats, MovedBlock } from '../textDiffTypes';
import { safeFileNamePart } from '../patch/exportPatch';

export const REPORT_TITLE = 'kelvorin 差分レポート';
export const REPORT_CONTEXT = 3;

export interface ReportInput {
  readonly leftName: string;
  readonly rightName: string;
  /** The syntax language by file extension, or "plaintext". */
  readonly language: string;
  readonly stats: DiffStats;
  readonly rows: readonly DiffRow[];
  readonly generatedAt: Date;
  readonly showInlineDiff: boolean;
  readonly showWhitespace: boolean;
  /** The moved blocks found, when they were looked for. */
  readonly movedBlocks?: readonly MovedBlock[];
}

export type ReportItem =
  | { readonly kind: 'row'; readonly index: number }
  | { readonly kind: 'skip'; readonly count: number };

export function reportLanguage(leftName: string, rightName: string): string {
  return languageForFileName(rightName) ?? languageForFileName(leftName) ?? 'plaintext';
}

/** Rows within `context` rows of a change stay; every other run becomes one skip item. */
export function reportItems(rows: readonly DiffRow[], context = REPORT_CONTEXT): ReportItem[] {
  const keep = new Uint8Array(rows.length);
  rows.forEach((row, i) => {
    if (row.type === 'equal') return;
    keep.fill(1, Math.max(0, i - context), Math.min(rows.length, i + context + 1));
  });
  const items: ReportItem[] = [];
  let skipped = 0;
  for (let i = 0; i < rows.length; i++) {
    if (keep[i] === 1) {
      if (skipped > 0) items.push({ kind: 'skip', count: skipped });
      skipped = 0;
      items.push({ kind: 'row', index: i });
    } else {
      skipped++;
    }
  }
  if (skipped > 0) items.push({ kind: 'skip', count: skipped });
  return items;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** Local time as YYYY-MM-DD HH:MM. */
export function localMinute(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

export function reportFileName(leftName: string, rightName: string, extension: 'html' | 'csv') {
  return `${safeFileNamePart(leftName)}_vs_${safeFileNamePart(rightName)}_diff_report.${extension}`;
}

export const changeCount = (stats: DiffStats) => stats.added + stats.removed + stats.modified;
