// The controller's inputs: what the intake puts on a side (typed text, a
// file, a pair of files, a sample, a re-decoded text, the common ancestor)
// and taking it off again. The pure steps are in `intake/inputActions`; this
// part adopts the files' resources and says what happened.

import { decodeKeepingBytes } from '../../text/encodingDetection';
import { ENCODING_LABELS } from '../intake/encodingTexts';
import { decodeTextBytes, NOT_TEXT_MESSAGE } from '../intake/fileReading';
import {
  applyRedecodedText,
  changeInputText,
  clearSide,
  handleFileLoad,
  inputFileOf,
  loadFilePair,
  loadSample,
  setSideLoading,
  swapFiles,
  undoInput,
  type LoadedFile,
} from '../intake/inputActions';
import type { SessionAutosave } from '../autosave/sessionAutosave';
import type { WorkspaceMemory } from '../library/workspaceMemory';
import {
  EMPTY_INPUT,
  sideFile,
  type ComparisonWorkspace,
  type InputFile,
  type Side,
  type TextEncoding,
} from '../model/comparisonWorkspace';
import type { ResourceTracker } from '../model/resourceTracker';
import { findTab } from '../model/sessionTabs';
import type { SessionTabsOwner } from '../model/sessionTabsOwner';
import { setWorkspaceField, type FieldUpdate, type WorkspaceField } from '../model/workspaceFields';
import type { Notices } from '../notices';
import type { TabPart } from './tabControl';

export const ENCODING_CHANGE_FAILED = 'エンコーディングを変更できませんでした';

export interface InputControl {
  workspaceOf(tabId: string): ComparisonWorkspace | undefined;
  setField<K extends WorkspaceField>(tabId: string, field: K, value: FieldUpdate<K>): void;
  setLoading(tabId: string, side: Side, loading: boolean): void;
  fileLoaded(tabId: string, side: Side, loaded: LoadedFile): boolean;
  filePairLoaded(
    tabId: string,
    pair: readonly [LoadedFile, LoadedFile],
    inputsAtStart: readonly [InputFile, InputFile],
  ): boolean;
  changeInputText(tabId: string, side: Side, text: string): void;
  swapFiles(tabId: string): void;
  loadSample(tabId: string): void;
  undoInput(tabId: string): void;
  clearSide(tabId: string, side: Side): void;
  changeEncoding(tabId: string, side: Side, encoding: TextEncoding): Promise<void>;
  /** A file pair opened from the folder view: shown at once, and the user's fresh start. */
  openFolderPair(tabId: string, left: LoadedFile, right: LoadedFile): void;
  /** The common ancestor for a three-way merge, decoded as text. */
  setBaseFile(tabId: string, file: File): Promise<boolean>;
  clearBaseFile(tabId: string): void;
}

export function createInputControl(parts: {
  readonly tabs: SessionTabsOwner;
  readonly notices: Notices;
  readonly tracker: ResourceTracker;
  readonly autosave: SessionAutosave;
  readonly memory: WorkspaceMemory;
  readonly tab: TabPart;
}): InputControl {
  const { tabs, notices, tracker, autosave, memory, tab } = parts;
  const update = (tabId: string, change: (w: ComparisonWorkspace) => ComparisonWorkspace) =>
    tabs.updateTab(tabId, change);
  const workspaceOf = (tabId: string) => findTab(tabs.getState(), tabId)?.workspace;

  return {
    workspaceOf,
    setField(tabId, field, value) {
      update(tabId, (w) => setWorkspaceField(w, field, value));
    },
    setLoading(tabId, side, loading) {
      update(tabId, (w) => setSideLoading(w, side, loading));
    },
    fileLoaded(tabId, side, loaded) {
      if (!findTab(tabs.getState(), tabId)) return false;
      const adopted = tracker.adopt({
        blobUrls: loaded.content.startsWith('blob:') ? [loaded.content] : [],
        sourceIds: loaded.nativeSource ? [loaded.nativeSource.sourceId] : [],
      });
      if (!adopted) return false;
      let completed = false;
      const recentId = workspaceOf(tabId)?.pendingRecovery?.recentComparisonId;
      if (recentId !== undefined) memory.noteRecovery(tabId, recentId);
      update(tabId, (w) => {
        const outcome = handleFileLoad(w, side, loaded);
        completed = outcome.completedRecovery;
        return outcome.workspace;
      });
      notices.success(
        loaded.nativeSource
          ? `${loaded.filename} をVantorエンジンに登録しました`
          : `${loaded.filename} を読み込みました`,
      );
      if (completed) tab.requestFocus({ kind: 'panel', tabId });
      return true;
    },
    filePairLoaded(tabId, pair, [leftAtStart, rightAtStart]) {
      const workspace = workspaceOf(tabId);
      if (!workspace) return false;
      if (workspace.leftFile !== leftAtStart || workspace.rightFile !== rightAtStart) return false;
      const next = loadFilePair(workspace, pair);
      if (next === null) return false;
      const urls = pair.map((l) => l.content).filter((c) => c.startsWith('blob:'));
      if (!tracker.adopt({ blobUrls: urls })) return false;
      update(tabId, () => next);
      for (const loaded of pair) notices.success(`${loaded.filename} を読み込みました`);
      return true;
    },
    changeInputText(tabId, side, text) {
      update(tabId, (w) => changeInputText(w, side, text));
    },
    swapFiles(tabId) {
      update(tabId, swapFiles);
    },
    loadSample(tabId) {
      autosave.liftBlock();
      memory.liftOpenTabsBlock();
      update(tabId, loadSample);
    },
    undoInput(tabId) {
      update(tabId, undoInput);
    },
    clearSide(tabId, side) {
      tab.cancelReads(tabId, 'user', side);
      update(tabId, (w) => clearSide(w, side));
    },
    async changeEncoding(tabId, side, encoding) {
      const workspace = workspaceOf(tabId);
      const file = workspace && sideFile(workspace, side);
      if (!file?.sourceFile) return;
      try {
        const text = decodeKeepingBytes(
          new Uint8Array(await file.sourceFile.arrayBuffer()),
          encoding,
        );
        if (text.includes('\u0000')) throw new Error(NOT_TEXT_MESSAGE);
        let applied = false;
        update(tabId, (w) => {
          const next = applyRedecodedText(w, side, file, text, { encoding, source: 'manual' });
          applied = next !== null;
          return next ?? w;
        });
        if (applied) notices.success(`${ENCODING_LABELS[encoding]} で読み直しました`);
      } catch (error) {
        notices.error(ENCODING_CHANGE_FAILED, {
          description: error instanceof Error ? error.message : undefined,
        });
      }
    },
    openFolderPair(tabId, left, right) {
      autosave.liftBlock();
      memory.liftOpenTabsBlock();
      update(tabId, (w) => ({
        ...w,
        leftFile: inputFileOf(left),
        rightFile: inputFileOf(right),
        pdfSources: { left: null, right: null },
        mainTab: 'diff',
        cameFromFolder: true,
        inputStage: 'results',
        inputUndo: null,
        pendingRecovery: null,
      }));
    },
    async setBaseFile(tabId, file) {
      try {
        const { text, encoding } = decodeTextBytes(new Uint8Array(await file.arrayBuffer()));
        const changed = update(tabId, (w) => ({
          ...w,
          baseFile: { content: text, filename: file.name, encoding, sourceFile: file },
        }));
        if (changed) notices.success(`共通祖先に ${file.name} を設定しました`);
        return changed;
      } catch (error) {
        notices.error(`${file.name} を読み込めませんでした`, {
          description:
            error instanceof Error && error.message
              ? error.message
              : 'テキストファイルでない可能性があります',
        });
        return false;
      }
    },
    clearBaseFile(tabId) {
      update(tabId, (w) => ({ ...w, baseFile: EMPTY_INPUT }));
    },
  };
}
