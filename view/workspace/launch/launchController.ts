// The window's side of command-line launches: takes each request the program
// holds (at start and whenever it says one waits), opens it as a tab the way
// the intake would, and reports back what became of it.

import { z } from 'zod';
import type { NativeCommandArgs } from '../../native/nativeCommands';
import { createNativeFolderTabs } from '../../documents/folder/windowFolderTabs';
import {
  createDefaultWorkspace,
  EMPTY_INPUT,
  type ComparisonWorkspace,
} from '../model/comparisonWorkspace';
import { MAX_TABS_MESSAGE } from '../model/sessionTabs';
import { inputFileOf, startComparison, type LoadedFile } from '../intake/inputActions';
import { isPdfName } from '../model/fileKinds';
import { readFailureText } from '../intake/slotIntake';
import type { WorkspaceController } from '../workspaceController';
import {
  bytesOfBase64,
  LaunchReadError,
  loadLaunchFile,
  loadLaunchText,
  type LaunchFileDeps,
} from './launchFiles';
import { launchRequestSchema, type LaunchOutcome, type LaunchRequest } from './launchRequest';
import { createLaunchTabs } from './launchTabs';
import { readShareAtStart, SHARE_EXPIRED, workspaceForShare } from '../share/shareAtStart';

export const LAUNCH_EVENT = 'kelvorin://launch-request';
export const FULL_DESCRIPTION = 'いずれかの比較タブを閉じてから、もう一度実行してください。';
export const DECLINED_MESSAGE = 'ファイルの読み込みを取り消しました';
export const OPEN_FAILED_TITLE = 'コマンドラインで指定した比較を開けませんでした';
export const LINK_FAILED_TITLE = '共有リンクを開けませんでした';
export const LINK_FAILED_DESCRIPTION =
  'リンクが途中で切れているか、壊れています。送信者にリンクをもう一度送ってもらってください。';

export interface LaunchBridge {
  invoke<
    K extends
      | 'launch_take_request'
      | 'launch_read_file'
      | 'launch_report'
      | 'launch_save_merge'
      | 'native_release_source',
  >(
    command: K,
    args: NativeCommandArgs[K],
  ): Promise<unknown>;
  listen(name: string, listener: (payload: unknown) => void): () => void;
}

const readAnswer = z.object({ data: z.string() });

function pdfOf(loaded: LoadedFile): File | null {
  return loaded.sourceFile && isPdfName(loaded.filename) ? loaded.sourceFile : null;
}

/** The pair in a fresh workspace, shown at once unless something keeps it from comparing. */
export function pairWorkspace(left: LoadedFile, right: LoadedFile): ComparisonWorkspace {
  const workspace: ComparisonWorkspace = {
    ...createDefaultWorkspace(),
    leftFile: inputFileOf(left),
    rightFile: inputFileOf(right),
    pdfSources: { left: pdfOf(left), right: pdfOf(right) },
  };
  return startComparison(workspace) ?? workspace;
}

export function mergeWorkspace(
  local: LoadedFile,
  base: LoadedFile,
  remote: LoadedFile,
): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    leftFile: inputFileOf(local),
    rightFile: inputFileOf(remote),
    baseFile: base.content === '' && base.filename === '' ? EMPTY_INPUT : inputFileOf(base),
    mainTab: 'merge',
    inputStage: 'results',
  };
}

/** One file on the left of a fresh intake; the other side is the user's to choose. */
export function singleWorkspace(left: LoadedFile): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    leftFile: inputFileOf(left),
    pdfSources: { left: pdfOf(left), right: null },
  };
}

/** What a share link opens, or why it opens nothing. */
export function linkWorkspace(
  link: string,
  now: number,
): { workspace: ComparisonWorkspace } | { title: string; description: string } {
  const share = readShareAtStart({ href: link }, now);
  if (share.kind === 'open') return { workspace: workspaceForShare(share.payload) };
  if (share.kind === 'expired')
    return { title: SHARE_EXPIRED, description: LINK_FAILED_DESCRIPTION };
  return { title: LINK_FAILED_TITLE, description: LINK_FAILED_DESCRIPTION };
}

export function folderWorkspace(): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    mainTab: 'folder',
    folderEverOpened: true,
    inputStage: 'results',
  };
}

export function startLaunches(controller: WorkspaceController, bridge: LaunchBridge): () => void {
  const launchTabs = controller.jobs.storeOf(createLaunchTabs);
  const report = (requestId: string, outcome: LaunchOutcome, message?: string) =>
    bridge
      .invoke('launch_report', { requestId, outcome, ...(message ? { message } : {}) })
      .catch((error: unknown) => console.error('launch report failed', error));

  launchTabs.connect(
    (tab) => void report(tab.requestId, 'closed'),
    async (tabId, text) => {
      const tab = launchTabs.tabOf(tabId);
      if (!tab) throw new Error('no launch for this tab');
      await bridge.invoke('launch_save_merge', { requestId: tab.requestId, text });
      launchTabs.release(tabId);
      controller.notices.success(`${tab.outputName ?? 'マージ結果'} に保存しました`);
      controller.closeTab(tabId);
    },
  );

  const releaseNative = (loaded: readonly (LoadedFile | null)[]) => {
    for (const l of loaded) {
      if (l?.nativeSource) {
        void bridge
          .invoke('native_release_source', { sourceId: l.nativeSource.sourceId })
          .catch(() => {});
      }
    }
  };

  const open = async (request: LaunchRequest): Promise<void> => {
    const { requestId } = request;
    const signal = new AbortController().signal;
    const deps: LaunchFileDeps = {
      readBytes: async (index) =>
        bytesOfBase64(
          readAnswer.parse(await bridge.invoke('launch_read_file', { requestId, index })).data,
        ),
      confirm: controller.confirm,
      signal,
    };
    const loaded: (LoadedFile | null)[] = [];
    try {
      let workspace: ComparisonWorkspace;
      if (request.mode === 'files') {
        loaded.push(await loadLaunchFile(request.left, deps));
        if (loaded[0] !== null) loaded.push(await loadLaunchFile(request.right, deps));
        const [left, right] = loaded;
        if (!left || !right) {
          releaseNative(loaded);
          return void report(requestId, 'refused', DECLINED_MESSAGE);
        }
        workspace = pairWorkspace(left, right);
      } else if (request.mode === 'merge') {
        const local = await loadLaunchText(request.left, deps);
        const base = local && (await loadLaunchText(request.base, deps));
        const remote = base && (await loadLaunchText(request.right, deps));
        if (!local || !base || !remote) return void report(requestId, 'refused', DECLINED_MESSAGE);
        workspace = mergeWorkspace(local, base, remote);
      } else if (request.mode === 'single') {
        const left = await loadLaunchFile(request.left, deps);
        if (!left) return void report(requestId, 'refused', DECLINED_MESSAGE);
        loaded.push(left);
        workspace = singleWorkspace(left);
      } else if (request.mode === 'link') {
        const opened = linkWorkspace(request.link, Date.now());
        if (!('workspace' in opened)) {
          controller.notices.error(opened.title, { description: opened.description });
          return void report(requestId, 'refused', `${opened.title}: ${opened.description}`);
        }
        workspace = opened.workspace;
      } else {
        workspace = folderWorkspace();
      }
      const folders = request.mode === 'folders' ? request : null;

      if (controller.openComparison(workspace, FULL_DESCRIPTION) === 'full') {
        releaseNative(loaded);
        return void report(requestId, 'refused', MAX_TABS_MESSAGE);
      }
      const tabId = controller.tabs.getState().activeTabId;
      if (folders !== null) {
        // The engine reads both folders by the paths the command line named.
        const store = controller.jobs.storeOf(createNativeFolderTabs);
        store.choose(tabId, 'left', folders.left);
        store.choose(tabId, 'right', folders.right);
        store.update(tabId, (s) => ({ ...s, followLinks: folders.followLinks }));
        void store.start(tabId);
      }
      if (request.mode === 'single') controller.focusSlot(tabId, 'right');
      if (request.wait || request.mode === 'merge') {
        launchTabs.track(tabId, {
          requestId,
          mode: request.mode,
          ...(request.mode === 'merge' ? { outputName: request.outputName } : {}),
        });
      }
      void report(requestId, 'opened');
    } catch (error) {
      releaseNative(loaded);
      const title = error instanceof LaunchReadError ? error.title : OPEN_FAILED_TITLE;
      const description = readFailureText(error);
      controller.notices.error(title, { description });
      void report(requestId, 'refused', `${title}: ${description}`);
    }
  };

  let stopped = false;
  let draining: Promise<void> | null = null;
  let again = false;
  const drain = async () => {
    for (;;) {
      if (stopped) return;
      let raw: unknown;
      try {
        raw = await bridge.invoke('launch_take_request', {});
      } catch (error) {
        console.error('launch request failed', error);
        return;
      }
      if (raw === null) break;
      const parsed = launchRequestSchema.safeParse(raw);
      if (!parsed.success) {
        const id = z.object({ requestId: z.string() }).safeParse(raw);
        if (id.success) void report(id.data.requestId, 'refused', OPEN_FAILED_TITLE);
        continue;
      }
      await open(parsed.data);
    }
  };
  const kick = () => {
    if (draining) {
      again = true;
      return;
    }
    draining = drain().finally(() => {
      draining = null;
      // A request announced while the last take was on its way.
      if (again && !stopped) {
        again = false;
        kick();
      }
    });
  };
  const unlisten = bridge.listen(LAUNCH_EVENT, kick);
  kick();
  return () => {
    stopped = true;
    unlisten();
  };
}
