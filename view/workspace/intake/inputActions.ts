// The intake's changes to a tab's inputs, as pure functions of the
// workspace. The ones the user may regret keep an undo snapshot.

import {
  EMPTY_INPUT,
  sideFile,
  sideFileKey,
  type ComparisonWorkspace,
  type DetectedEncoding,
  type InputFile,
  type InputUndo,
  type NativeSourceHandle,
  type PendingRecovery,
  type SavedFileLink,
  type Side,
  type SourceMetadata,
} from '../model/comparisonWorkspace';
import { isPdfName } from '../model/fileKinds';
import { inputProblem, isLoading } from './inputProblem';
import { isPatchPair } from '../model/patchInput';
import {
  SAMPLE_LEFT_NAME,
  SAMPLE_LEFT_TEXT,
  SAMPLE_RIGHT_NAME,
  SAMPLE_RIGHT_TEXT,
} from './sampleTexts';

export interface LoadedFile {
  readonly content: string;
  readonly filename: string;
  readonly sourceMetadata?: SourceMetadata;
  readonly nativeSource?: NativeSourceHandle;
  readonly encoding?: DetectedEncoding;
  readonly sourceFile?: File;
  readonly savedFile?: SavedFileLink;
}

import { TYPED_NAMES } from '../model/inputFacts';

export { TYPED_NAMES };

export function inputUndoOf(workspace: ComparisonWorkspace): InputUndo {
  return {
    leftFile: workspace.leftFile,
    rightFile: workspace.rightFile,
    pdfSources: workspace.pdfSources,
    pendingRecovery: workspace.pendingRecovery,
  };
}

export function inputFileOf(loaded: LoadedFile): InputFile {
  const file: { -readonly [K in keyof InputFile]: InputFile[K] } = {
    content: loaded.content,
    filename: loaded.filename,
  };
  if (loaded.sourceMetadata) file.sourceMetadata = loaded.sourceMetadata;
  if (loaded.nativeSource) file.nativeSource = loaded.nativeSource;
  if (loaded.encoding) file.encoding = loaded.encoding;
  if (loaded.sourceFile) file.sourceFile = loaded.sourceFile;
  if (loaded.savedFile) file.savedFile = loaded.savedFile;
  return file;
}

/** Marks a side recovered; a recovery with both sides back is over. */
function advanceRecovery(
  recovery: PendingRecovery | null,
  side: Side,
): { recovery: PendingRecovery | null; completed: boolean } {
  if (recovery === null) return { recovery, completed: false };
  const next = { ...recovery, [side]: { ...recovery[side], recovered: true } };
  if (next.left.recovered && next.right.recovered) return { recovery: null, completed: true };
  return { recovery: next, completed: false };
}

function withSide(
  workspace: ComparisonWorkspace,
  side: Side,
  file: InputFile,
  pdf: File | null,
): ComparisonWorkspace {
  return {
    ...workspace,
    [sideFileKey(side)]: file,
    pdfSources: { ...workspace.pdfSources, [side]: pdf },
  };
}

function pdfOf(loaded: LoadedFile): File | null {
  return loaded.sourceFile && isPdfName(loaded.filename) ? loaded.sourceFile : null;
}

export interface FileLoadOutcome {
  readonly workspace: ComparisonWorkspace;
  readonly completedRecovery: boolean;
}

export function handleFileLoad(
  workspace: ComparisonWorkspace,
  side: Side,
  loaded: LoadedFile,
): FileLoadOutcome {
  const advanced = advanceRecovery(workspace.pendingRecovery, side);
  let next: ComparisonWorkspace = {
    ...withSide(workspace, side, inputFileOf(loaded), pdfOf(loaded)),
    inputStage: 'editing',
    inputUndo: inputUndoOf(workspace),
    pendingRecovery: advanced.recovery,
  };
  const opensAtOnce = advanced.completed || isPatchPair(next.leftFile, next.rightFile);
  if (opensAtOnce && inputProblem(next) === null) next = { ...next, inputStage: 'results' };
  return { workspace: next, completedRecovery: advanced.completed };
}

/** Both sides at once, the first to the left; null while a recovery is pending. */
export function loadFilePair(
  workspace: ComparisonWorkspace,
  [first, second]: readonly [LoadedFile, LoadedFile],
): ComparisonWorkspace | null {
  if (workspace.pendingRecovery !== null) return null;
  return {
    ...workspace,
    leftFile: inputFileOf(first),
    rightFile: inputFileOf(second),
    pdfSources: { left: pdfOf(first), right: pdfOf(second) },
    inputStage: 'editing',
    inputUndo: inputUndoOf(workspace),
  };
}

export function changeInputText(
  workspace: ComparisonWorkspace,
  side: Side,
  text: string,
): ComparisonWorkspace {
  const previous = sideFile(workspace, side);
  const fromFile = previous.edited === true || previous.sourceMetadata !== undefined;
  const file: InputFile = {
    content: text,
    filename: previous.filename || TYPED_NAMES[side],
    ...(fromFile ? { edited: true } : {}),
  };
  return {
    ...withSide(workspace, side, file, null),
    pendingRecovery: null,
    inputUndo: null,
  };
}

export function swapFiles(workspace: ComparisonWorkspace): ComparisonWorkspace {
  const recovery = workspace.pendingRecovery;
  return {
    ...workspace,
    leftFile: workspace.rightFile,
    rightFile: workspace.leftFile,
    pdfSources: { left: workspace.pdfSources.right, right: workspace.pdfSources.left },
    pendingRecovery: recovery && { ...recovery, left: recovery.right, right: recovery.left },
    inputUndo: inputUndoOf(workspace),
  };
}

export function loadSample(workspace: ComparisonWorkspace): ComparisonWorkspace {
  return {
    ...workspace,
    leftFile: { content: SAMPLE_LEFT_TEXT, filename: SAMPLE_LEFT_NAME },
    rightFile: { content: SAMPLE_RIGHT_TEXT, filename: SAMPLE_RIGHT_NAME },
    pdfSources: { left: null, right: null },
    pendingRecovery: null,
    inputStage: 'editing',
    inputUndo: inputUndoOf(workspace),
  };
}

export function undoInput(workspace: ComparisonWorkspace): ComparisonWorkspace {
  const undo = workspace.inputUndo;
  if (undo === null) return workspace;
  return {
    ...workspace,
    leftFile: undo.leftFile,
    rightFile: undo.rightFile,
    pdfSources: undo.pdfSources,
    pendingRecovery: undo.pendingRecovery,
    inputStage: 'editing',
    inputUndo: null,
  };
}

export function clearSide(workspace: ComparisonWorkspace, side: Side): ComparisonWorkspace {
  const recovery = workspace.pendingRecovery;
  return {
    ...withSide(workspace, side, EMPTY_INPUT, null),
    pendingRecovery: recovery && { ...recovery, [side]: { ...recovery[side], recovered: false } },
    inputStage: 'editing',
    inputUndo: inputUndoOf(workspace),
  };
}

/** Null when something keeps the tab from being compared. */
export function startComparison(workspace: ComparisonWorkspace): ComparisonWorkspace | null {
  if (isLoading(workspace) || inputProblem(workspace) !== null) return null;
  return { ...workspace, inputStage: 'results', inputUndo: null };
}

/** A side read again in another encoding; null when the side changed meanwhile. */
export function applyRedecodedText(
  workspace: ComparisonWorkspace,
  side: Side,
  expected: InputFile,
  text: string,
  encoding: DetectedEncoding,
): ComparisonWorkspace | null {
  const current = sideFile(workspace, side);
  if (current !== expected) return null;
  return {
    ...workspace,
    [sideFileKey(side)]: { ...current, content: text, encoding },
    inputUndo: inputUndoOf(workspace),
  };
}

export function setSideLoading(
  workspace: ComparisonWorkspace,
  side: Side,
  loading: boolean,
): ComparisonWorkspace {
  if (workspace.inputLoading[side] === loading) return workspace;
  return { ...workspace, inputLoading: { ...workspace.inputLoading, [side]: loading } };
}
