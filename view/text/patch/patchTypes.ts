// A unified-diff patch as the view reads it: its files with their status
// from the git extended headers, their hunks and the rows shown for them.

import type { TextDiffResult } from '../textDiffTypes';

export type PatchFileStatus = 'binary' | 'renamed' | 'copied' | 'added' | 'deleted' | 'modified';

export interface PatchHunk {
  /** Start lines as the header gives them, a count of 0 moving the start up by one. */
  readonly oldStart: number;
  readonly oldCount: number;
  readonly newStart: number;
  readonly newCount: number;
  /** The hunk's body: indices into the patch's lines, end exclusive. */
  readonly bodyStart: number;
  readonly bodyEnd: number;
}

export interface PatchFile {
  /** Index, ":", old path, "→", new path. */
  readonly id: string;
  readonly oldPath: string;
  readonly newPath: string;
  readonly status: PatchFileStatus;
  readonly displayPath: string;
  /** Counts of its "+" and "-" lines. */
  readonly added: number;
  readonly removed: number;
  readonly isBinary: boolean;
  readonly hunks: readonly PatchHunk[];
  /** The file modes of git's "old mode" and "new mode" lines; null when the mode stayed. */
  readonly modeChange: { readonly from: string; readonly to: string } | null;
  /** The file's rows, built when first read. */
  readonly diff: TextDiffResult;
}

export interface PatchTotals {
  readonly files: number;
  readonly added: number;
  readonly removed: number;
}

export interface ParsedPatch {
  readonly files: readonly PatchFile[];
  readonly totals: PatchTotals;
}

export const UNKNOWN_FILE_PATH = '(不明なファイル)';

/** A patch that cannot be read: the 1-based line and what is wrong there. */
export class PatchParseError extends Error {
  constructor(
    readonly line: number,
    readonly reason: string,
  ) {
    super(`${line} 行目: ${reason}`);
    this.name = 'PatchParseError';
  }
}
