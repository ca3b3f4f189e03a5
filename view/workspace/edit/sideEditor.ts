// Editing the two sides of a text comparison where they are compared: taking
// a change across, typing in a side, one undo history for both, saving a side
// back to its file (or under a new name), reading it again, and the questions
// a change on disk or an unsaved close puts to the user. State lives in the
// tab's record (the texts, the file link) and here (the histories); the
// screens only call these operations.

import type { Side } from '../../contract/enums';
import type {
  ChosenFileCommandArgs,
  SaveEncoding,
  SaveOutcome,
  SavedAs,
} from '../../native/chosenFileSchemas';
import type { ChangeBlock, CopyDirection } from '../../text/edit/changeBlocks';
import { applyReplacement, copyAllChanges, copyChange } from '../../text/edit/copyChange';
import {
  EMPTY_HISTORY,
  recordEdit,
  redoStep,
  undoStep,
  type EditHistory,
} from '../../text/edit/editHistory';
import { decodeTextBytes } from '../intake/fileReading';
import { bytesOfBase64 } from '../launch/launchFiles';
import { sideFile, type ComparisonWorkspace, type InputFile } from '../model/comparisonWorkspace';
import { TYPED_NAMES } from '../model/inputFacts';
import { findTab } from '../model/sessionTabs';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';
import { isUnsaved, unsavedSides, withEditedText, withSavedText } from '../model/sideEdits';
import type { Notices } from '../notices';
import { changedOnDiskQuestion, unsavedCloseQuestion, type Choices } from './choices';

/** The host's commands this needs; the bridge's `invokeCommand` in the window. */
export interface FileCommands {
  readFile(args: ChosenFileCommandArgs['native_read_chosen_file']): Promise<{ data: string }>;
  status(
    args: ChosenFileCommandArgs['native_chosen_file_status'],
  ): Promise<{ present: boolean; changed: boolean }>;
  save(args: ChosenFileCommandArgs['native_save_chosen_file']): Promise<SaveOutcome>;
  saveAs(args: ChosenFileCommandArgs['native_save_chosen_file_as']): Promise<SavedAs | null>;
}

export interface SideEditorDeps {
  readonly tabs: SessionTabsOwner;
  readonly notices: Notices;
  readonly choices: Choices;
  /** None outside the program: then nothing is saved or read again. */
  readonly files: FileCommands | null;
}

export type SaveResult = 'saved' | 'cancelled' | 'failed';

export interface SideEditor {
  historyOf(tabId: string): EditHistory;
  subscribe(listener: () => void): () => void;
  copy(tabId: string, block: ChangeBlock, direction: CopyDirection): void;
  copyAll(tabId: string, blocks: readonly ChangeBlock[], direction: CopyDirection): void;
  /** A side's whole new text, as the code editor has it. */
  edit(tabId: string, side: Side, text: string): void;
  undo(tabId: string): boolean;
  redo(tabId: string): boolean;
  save(tabId: string, side: Side): Promise<SaveResult>;
  saveAs(tabId: string, side: Side): Promise<SaveResult>;
  /** The host says a watched file changed on disk. */
  fileChanged(fileId: string): Promise<void>;
  /** Asks before a tab with unsaved edits closes; true when it may close. */
  mayCloseTab(tabId: string): Promise<boolean>;
  /** The same for every tab, before the window closes. */
  mayCloseWindow(): Promise<boolean>;
  forgetTab(tabId: string): void;
}

export const SAVE_FAILED_TITLE = '保存できませんでした';
/** A file read through the page's own file input arrives without its place on disk. */
export const NO_PLACE_TO_SAVE_BACK =
  'ページで読み込んだファイルは元の場所が分からないため、名前を付けて保存で保存先を選んでください';
export const RELOAD_FAILED_TITLE = 'ファイルを読み直せませんでした';
export const savedTitle = (name: string) => `${name} を保存しました`;
export const reloadedTitle = (name: string) =>
  `${name} がディスク上で変更されたため、読み直して比較しました`;
export const goneTitle = (name: string) => `${name} はディスク上から削除されたか移動されました`;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

function saveEncodingOf(file: InputFile): SaveEncoding | null {
  return file.encoding?.encoding ?? null;
}

export function createSideEditor(deps: SideEditorDeps): SideEditor {
  const { tabs, notices, choices, files } = deps;
  const histories = new Map<string, EditHistory>();
  const listeners = new Set<() => void>();
  // Files being saved: a change the host reports meanwhile is our own write.
  const saving = new Set<string>();
  const recheck = new Set<string>();

  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  const workspaceOf = (tabId: string) => findTab(tabs.getState(), tabId)?.workspace;
  const historyOf = (tabId: string) => histories.get(tabId) ?? EMPTY_HISTORY;
  const setHistory = (tabId: string, history: EditHistory) => {
    if (historyOf(tabId) === history) return;
    histories.set(tabId, history);
    tell();
  };

  /** Replaces one side's text as one step of the history. */
  const replaceSide = (tabId: string, side: Side, text: string) => {
    const w = workspaceOf(tabId);
    if (!w) return;
    const before = sideFile(w, side).content;
    if (before === text) return;
    tabs.updateTab(tabId, (current) => withEditedText(current, side, text));
    setHistory(tabId, recordEdit(historyOf(tabId), side, before, text));
  };

  const texts = (w: ComparisonWorkspace) => ({
    left: w.leftFile.content,
    right: w.rightFile.content,
  });

  const step = (tabId: string, back: boolean) => {
    const w = workspaceOf(tabId);
    if (!w) return false;
    const stepped = back
      ? undoStep(historyOf(tabId), texts(w))
      : redoStep(historyOf(tabId), texts(w));
    if (!stepped) return false;
    const text = stepped.side === 'left' ? stepped.texts.left : stepped.texts.right;
    tabs.updateTab(tabId, (current) => withEditedText(current, stepped.side, text));
    setHistory(tabId, stepped.history);
    return true;
  };

  /** Puts what the file holds now on the side; the text it replaces stays a step back. */
  const reload = async (tabId: string, side: Side): Promise<boolean> => {
    const file = workspaceOf(tabId) && sideFile(workspaceOf(tabId)!, side);
    if (!file?.savedFile || !files) return false;
    const { fileId } = file.savedFile;
    let text: string;
    let encoding: InputFile['encoding'];
    try {
      const read = await files.readFile({ fileId });
      ({ text, encoding } = decodeTextBytes(bytesOfBase64(read.data)));
    } catch (error) {
      notices.error(RELOAD_FAILED_TITLE, { description: messageOf(error) });
      return false;
    }
    const w = workspaceOf(tabId);
    if (!w || sideFile(w, side).savedFile?.fileId !== fileId) return false;
    const before = sideFile(w, side).content;
    tabs.updateTab(tabId, (current) => {
      const next = withSavedText(current, side, fileId, text);
      const f = sideFile(next, side);
      return side === 'left'
        ? { ...next, leftFile: { ...f, encoding } }
        : { ...next, rightFile: { ...f, encoding } };
    });
    setHistory(tabId, recordEdit(historyOf(tabId), side, before, text));
    return true;
  };

  const writeSaved = (tabId: string, side: Side, fileId: string, sent: string, name?: string) => {
    tabs.updateTab(tabId, (current) => {
      const file = sideFile(current, side);
      // Typing may have gone on while the bytes were written: the side keeps
      // its text, and only what was written counts as saved.
      const next = withSavedText(current, side, fileId, sent, name);
      const f = sideFile(next, side);
      const kept = { ...f, content: file.content };
      return side === 'left' ? { ...next, leftFile: kept } : { ...next, rightFile: kept };
    });
  };

  const saveAs = async (tabId: string, side: Side): Promise<SaveResult> => {
    const w = workspaceOf(tabId);
    if (!w || !files) return 'failed';
    const file = sideFile(w, side);
    const text = file.content;
    let saved: SavedAs | null;
    try {
      saved = await files.saveAs({
        suggestedName: file.filename || TYPED_NAMES[side],
        text,
        fileId: file.savedFile?.fileId ?? null,
        encoding: file.savedFile ? saveEncodingOf(file) : null,
      });
    } catch (error) {
      notices.error(SAVE_FAILED_TITLE, { description: messageOf(error) });
      return 'failed';
    }
    if (saved === null) return 'cancelled';
    if (saved.fileId !== null) writeSaved(tabId, side, saved.fileId, text, saved.name);
    notices.success(savedTitle(saved.name), { description: saved.path });
    return 'saved';
  };

  const save = async (tabId: string, side: Side, overwrite = false): Promise<SaveResult> => {
    const w = workspaceOf(tabId);
    if (!w || !files) return 'failed';
    const file = sideFile(w, side);
    if (!file.savedFile) {
      if (file.sourceFile) notices.info(NO_PLACE_TO_SAVE_BACK);
      return saveAs(tabId, side);
    }
    const { fileId } = file.savedFile;
    const text = file.content;
    let outcome: SaveOutcome;
    saving.add(fileId);
    try {
      outcome = await files.save({ fileId, text, overwrite, encoding: saveEncodingOf(file) });
    } catch (error) {
      notices.error(SAVE_FAILED_TITLE, { description: messageOf(error) });
      return 'failed';
    } finally {
      saving.delete(fileId);
    }
    if (outcome.status === 'conflict') {
      const answer = await choices.ask(changedOnDiskQuestion(file.filename));
      if (answer === 'overwrite') return save(tabId, side, true);
      if (answer === 'reload') await reload(tabId, side);
      return 'cancelled';
    }
    writeSaved(tabId, side, fileId, text);
    notices.success(savedTitle(file.filename));
    if (recheck.delete(fileId)) void fileChanged(fileId);
    return 'saved';
  };

  const sidesWithFile = (fileId: string) => {
    const found: { tabId: string; side: Side }[] = [];
    for (const tab of tabs.getState().tabs) {
      for (const side of ['left', 'right'] as const) {
        if (sideFile(tab.workspace, side).savedFile?.fileId === fileId) {
          found.push({ tabId: tab.id, side });
        }
      }
    }
    return found;
  };

  const fileChanged = async (fileId: string): Promise<void> => {
    if (!files) return;
    if (saving.has(fileId)) {
      recheck.add(fileId);
      return;
    }
    let status: { present: boolean; changed: boolean };
    try {
      status = await files.status({ fileId });
    } catch {
      return;
    }
    if (!status.changed) return;
    for (const { tabId, side } of sidesWithFile(fileId)) {
      const w = workspaceOf(tabId);
      if (!w) continue;
      const file = sideFile(w, side);
      if (!status.present) {
        notices.warning(goneTitle(file.filename));
        continue;
      }
      if (!isUnsaved(file)) {
        if (await reload(tabId, side)) notices.info(reloadedTitle(file.filename));
        continue;
      }
      const answer = await choices.ask(changedOnDiskQuestion(file.filename));
      if (answer === 'overwrite') await save(tabId, side, true);
      else if (answer === 'reload') await reload(tabId, side);
    }
  };

  const mayCloseTab = async (tabId: string): Promise<boolean> => {
    const w = workspaceOf(tabId);
    if (!w) return true;
    const sides = unsavedSides(w);
    if (sides.length === 0) return true;
    const answer = await choices.ask(
      unsavedCloseQuestion(sides.map((side) => sideFile(w, side).filename)),
    );
    if (answer === 'cancel') return false;
    if (answer === 'discard') return true;
    for (const side of sides) {
      if ((await save(tabId, side)) !== 'saved') return false;
    }
    return true;
  };

  return {
    historyOf,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    copy(tabId, block, direction) {
      const w = workspaceOf(tabId);
      if (!w) return;
      const target: Side = direction === 'toRight' ? 'right' : 'left';
      const r = copyChange(texts(w), block, direction);
      replaceSide(tabId, target, applyReplacement(sideFile(w, target).content, r));
    },
    copyAll(tabId, blocks, direction) {
      const w = workspaceOf(tabId);
      if (!w || blocks.length === 0) return;
      const target: Side = direction === 'toRight' ? 'right' : 'left';
      replaceSide(tabId, target, copyAllChanges(texts(w), blocks, direction));
    },
    edit: replaceSide,
    undo: (tabId) => step(tabId, true),
    redo: (tabId) => step(tabId, false),
    save: (tabId, side) => save(tabId, side),
    saveAs,
    fileChanged,
    mayCloseTab,
    async mayCloseWindow() {
      for (const tab of tabs.getState().tabs) {
        if (!(await mayCloseTab(tab.id))) return false;
      }
      return true;
    },
    forgetTab(tabId) {
      if (histories.delete(tabId)) tell();
    },
  };
}
