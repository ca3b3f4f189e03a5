// The per-tab workspace record: the inputs of one comparison, its mode, its
// view flags and a recent comparison waiting for its files. Plain immutable
// data; every change goes through a function that returns a new record.

import { PAIR_SIDES, type Side } from '../../contract/enums';
import type { ComparisonProfile } from '../../contract/profile';

export type { Side };
export const SIDES: readonly Side[] = PAIR_SIDES;

export type PreferredFormat = 'text' | 'image' | 'document' | 'spreadsheet' | 'media';
export type InputStage = 'editing' | 'results';
export type MainTab = 'diff' | 'merge' | 'folder' | 'git';
export const MAIN_TABS: readonly MainTab[] = ['diff', 'merge', 'folder', 'git'];

import type { DetectedEncoding } from '../../text/encodingDetection';

export type { DetectedEncoding, EncodingSource, TextEncoding } from '../../text/encodingDetection';

/** Identity of a picked file, kept so that a recent comparison can be restored. */
export interface SourceMetadata {
  readonly name: string;
  readonly sizeBytes: number;
  /** ISO-8601 UTC, or null when unknown. */
  readonly modifiedAt: string | null;
  readonly picker: 'web' | 'native';
}

/** A file registered with the native engine; the view holds only its identifier. */
export interface NativeSourceHandle {
  readonly sourceId: string;
  readonly filename: string;
  readonly size: number;
  readonly modifiedMs: number | null;
  /** Opens the same file after a restart; the host keeps what it stands for. */
  readonly restoreToken?: string;
}

/** A native file of a restored tab, until the host has opened it again. */
export interface NativeRestore {
  readonly restoreToken: string;
  readonly filename: string;
  readonly size: number;
  readonly modifiedMs: number | null;
}

export interface InputFile {
  /** Decoded or extracted text, a data URL, a "blob:" URL, or "" for a native source. */
  readonly content: string;
  readonly filename: string;
  readonly sourceMetadata?: SourceMetadata;
  readonly nativeSource?: NativeSourceHandle;
  /** Set on a restored tab's native file until it is opened again. */
  readonly nativeRestore?: NativeRestore;
  readonly encoding?: DetectedEncoding;
  /** The picked file, kept for texts and PDFs so they can be read again. */
  readonly sourceFile?: File;
  /** True once the user typed over text that came from a file. */
  readonly edited?: boolean;
}

export interface RecoverySide {
  readonly expected: SourceMetadata;
  readonly recovered: boolean;
}

/** A recent comparison waiting for the user to pick its files again. */
export interface PendingRecovery {
  readonly recentComparisonId: string;
  readonly left: RecoverySide;
  readonly right: RecoverySide;
}

export interface PerSide<T> {
  readonly left: T;
  readonly right: T;
}

export interface InputUndo {
  readonly leftFile: InputFile;
  readonly rightFile: InputFile;
  readonly pdfSources: PerSide<File | null>;
  readonly pendingRecovery: PendingRecovery | null;
}

/** The normalization profile applied to a comparison. */
export type AppliedProfile = ComparisonProfile;

export interface ExcelComparisonStatus {
  readonly token: string;
  readonly isComputing: boolean;
  readonly error: unknown;
}

export interface FolderPaths {
  readonly left: string;
  readonly right: string;
  readonly leftName: string;
  readonly rightName: string;
  readonly followLinks: boolean;
}

export interface ComparisonWorkspace {
  readonly preferredFormat: PreferredFormat;
  readonly inputStage: InputStage;
  readonly inputUndo: InputUndo | null;
  readonly inputLoading: PerSide<boolean>;
  readonly leftFile: InputFile;
  readonly rightFile: InputFile;
  readonly baseFile: InputFile;
  readonly pdfSources: PerSide<File | null>;
  readonly mainTab: MainTab;
  readonly appliedProfile: AppliedProfile | null;
  readonly profileRun: number;
  readonly showInlineDiff: boolean;
  readonly ignoreWhitespace: boolean;
  readonly showWhitespace: boolean;
  readonly structuredDiff: boolean;
  readonly unifiedView: boolean;
  readonly changesOnly: boolean;
  readonly foldUnchanged: boolean;
  readonly foldContext: number;
  /** Long lines of the text diff wrap inside the panes. */
  readonly wrapLines: boolean;
  readonly cameFromFolder: boolean;
  readonly folderEverOpened: boolean;
  /** The folders of the folder mode, by path, so that a restored tab compares them again. */
  readonly folderPaths: FolderPaths | null;
  readonly structuredErrors: PerSide<string | null>;
  readonly excelComparisonStatus: ExcelComparisonStatus | null;
  /** The spreadsheet view aligns rows by content before comparing cells. */
  readonly alignSpreadsheetRows: boolean;
  readonly pendingRecovery: PendingRecovery | null;
}

export const EMPTY_INPUT: InputFile = Object.freeze({ content: '', filename: '' });

export function createDefaultWorkspace(): ComparisonWorkspace {
  return {
    preferredFormat: 'text',
    inputStage: 'editing',
    inputUndo: null,
    inputLoading: { left: false, right: false },
    leftFile: EMPTY_INPUT,
    rightFile: EMPTY_INPUT,
    baseFile: EMPTY_INPUT,
    pdfSources: { left: null, right: null },
    mainTab: 'diff',
    appliedProfile: null,
    profileRun: 0,
    showInlineDiff: true,
    ignoreWhitespace: false,
    showWhitespace: false,
    structuredDiff: false,
    unifiedView: false,
    changesOnly: false,
    foldUnchanged: false,
    foldContext: 3,
    wrapLines: false,
    cameFromFolder: false,
    folderEverOpened: false,
    folderPaths: null,
    structuredErrors: { left: null, right: null },
    excelComparisonStatus: null,
    alignSpreadsheetRows: false,
    pendingRecovery: null,
  };
}

export function sideFile(workspace: ComparisonWorkspace, side: Side): InputFile {
  return side === 'left' ? workspace.leftFile : workspace.rightFile;
}

export function sideFileKey(side: Side): 'leftFile' | 'rightFile' {
  return side === 'left' ? 'leftFile' : 'rightFile';
}

export function otherSide(side: Side): Side {
  return side === 'left' ? 'right' : 'left';
}

/** A side has input when it has a file name, content or a native source. */
export function hasInput(file: InputFile): boolean {
  return file.filename !== '' || file.content !== '' || file.nativeSource !== undefined;
}
