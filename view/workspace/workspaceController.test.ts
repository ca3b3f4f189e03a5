// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inlineJobOwners } from './testing/inlineJobs';
import type { SlotStorage } from './autosave/sessionAutosave';
import { SESSION_SLOT_KEY } from './autosave/sessionSnapshot';
import { builtInProfile, BUILT_IN_WORD_ID } from '../text/profiles/builtInProfiles';
import type { Notices, NoticeOptions } from './notices';
import { createWorkspaceController } from './workspaceController';

class MemoryStorage implements SlotStorage {
  values = new Map<string, string>();
  getItem = (key: string) => this.values.get(key) ?? null;
  setItem = (key: string, value: string) => void this.values.set(key, value);
  removeItem = (key: string) => void this.values.delete(key);
}

function recordingNotices() {
  const shown: { kind: string; title: string; options?: NoticeOptions }[] = [];
  const record = (kind: string) => (title: string, options?: NoticeOptions) =>
    void shown.push({ kind, title, options });
  const notices: Notices = {
    success: record('success'),
    info: record('info'),
    warning: record('warning'),
    error: record('error'),
    dismissAll: () => void shown.push({ kind: 'dismiss', title: '' }),
  };
  return { notices, shown };
}

function setup(storage = new MemoryStorage()) {
  const { notices, shown } = recordingNotices();
  const releaseNativeSource = vi.fn(async () => null);
  let n = 0;
  const controller = createWorkspaceController({
    storage,
    notices,
    confirm: async () => true,
    revokeUrl: vi.fn(),
    releaseNativeSource,
    jobs: inlineJobOwners(),
    draw: () => `tab-${++n}`,
  });
  controller.setUp();
  const tabId = () => controller.tabs.getState().activeTabId;
  const workspace = () => controller.workspaceOf(tabId())!;
  return { controller, shown, storage, tabId, workspace, releaseNativeSource };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the window workspace', () => {
  it('offers undo after clearing two typed texts and puts both back', () => {
    const { controller, shown, tabId, workspace } = setup();
    controller.changeInputText(tabId(), 'left', 'before');
    controller.changeInputText(tabId(), 'right', 'after');
    controller.clearComparison(tabId());
    expect(workspace().leftFile.content).toBe('');
    const notice = shown.find((s) => s.title === '比較をクリアしました')!;
    expect(notice.options?.description).toBe(
      '左右のファイル・タブ・構造化エラーをリセットしました。',
    );
    expect(notice.options?.action?.label).toBe('元に戻す');
    notice.options!.action!.onClick();
    expect(workspace().leftFile.content).toBe('before');
    expect(workspace().rightFile.content).toBe('after');
  });

  it('removes the slot on clear and writes the comparison again after new work', () => {
    const { controller, storage, tabId } = setup();
    controller.changeInputText(tabId(), 'left', 'x');
    vi.advanceTimersByTime(500);
    expect(storage.getItem(SESSION_SLOT_KEY)).not.toBeNull();
    controller.clearComparison(tabId());
    vi.advanceTimersByTime(1000);
    expect(storage.getItem(SESSION_SLOT_KEY)).toBeNull();
    controller.changeInputText(tabId(), 'left', 'y');
    vi.advanceTimersByTime(500);
    expect(JSON.parse(storage.getItem(SESSION_SLOT_KEY)!).leftContent).toBe('y');
  });

  it('keeps a slot of a newer version through continued work until the sample is loaded', () => {
    const storage = new MemoryStorage();
    const newer = JSON.stringify({ v: 2, whatever: true });
    storage.setItem(SESSION_SLOT_KEY, newer);
    const { controller, tabId } = setup(storage);
    controller.changeInputText(tabId(), 'left', 'typing');
    vi.advanceTimersByTime(600);
    controller.newTab();
    controller.changeInputText(tabId(), 'right', 'more');
    vi.advanceTimersByTime(600);
    expect(storage.getItem(SESSION_SLOT_KEY)).toBe(newer);
    controller.loadSample(tabId());
    vi.advanceTimersByTime(600);
    expect(JSON.parse(storage.getItem(SESSION_SLOT_KEY)!)).toMatchObject({
      v: 1,
      leftFilename: '営業時間_変更前.txt',
    });
  });

  it('writes a pending edit when the host asks before closing the window, and stops asking after tear-down', async () => {
    const { controller, storage, tabId } = setup();
    controller.changeInputText(tabId(), 'left', '閉じる直前');
    expect(storage.getItem(SESSION_SLOT_KEY)).toBeNull();
    await window.kelvorinBeforeClose!();
    expect(JSON.parse(storage.getItem(SESSION_SLOT_KEY)!).leftContent).toBe('閉じる直前');
    controller.tearDown();
    expect(window.kelvorinBeforeClose).toBeUndefined();
  });

  it('drops the carried unknown fields when another tab becomes active', () => {
    const storage = new MemoryStorage();
    storage.setItem(
      SESSION_SLOT_KEY,
      JSON.stringify({
        v: 1,
        leftContent: 'a',
        rightContent: 'b',
        leftFilename: 'a.txt',
        rightFilename: 'b.txt',
        mainTab: 'diff',
        showInlineDiff: true,
        ignoreWhitespace: false,
        showWhitespace: false,
        savedAt: 5,
        laterField: [1, 2],
      }),
    );
    const { controller, tabId, workspace } = setup(storage);
    expect(workspace()).toMatchObject({ inputStage: 'results', leftFile: { content: 'a' } });
    controller.changeInputText(tabId(), 'left', 'a2');
    vi.advanceTimersByTime(500);
    expect(JSON.parse(storage.getItem(SESSION_SLOT_KEY)!).laterField).toEqual([1, 2]);
    controller.newTab();
    controller.changeInputText(tabId(), 'left', 'other');
    vi.advanceTimersByTime(500);
    expect(JSON.parse(storage.getItem(SESSION_SLOT_KEY)!)).not.toHaveProperty('laterField');
  });

  it('warns instead of adding a ninth tab and dismisses notices when switching tabs', () => {
    const { controller, shown } = setup();
    for (let i = 0; i < 7; i += 1) controller.newTab();
    expect(controller.newTab()).toBeUndefined();
    expect(shown.at(-1)).toMatchObject({ kind: 'warning', title: '比較タブは最大 8 件までです' });
    controller.activateTab('tab-1');
    expect(shown.at(-1)?.kind).toBe('dismiss');
  });

  it('releases a native source once no tab holds it', async () => {
    const { controller, tabId, releaseNativeSource } = setup();
    controller.fileLoaded(tabId(), 'left', {
      content: '',
      filename: 'big.log',
      nativeSource: { sourceId: 'source-abc', filename: 'big.log', size: 3, modifiedMs: null },
    });
    controller.clearComparison(tabId());
    expect(releaseNativeSource).toHaveBeenCalledWith('source-abc');
  });

  it('keeps nothing of a closed tab: its results store, undo history, slot and native source', async () => {
    const { controller, storage, tabId, releaseNativeSource } = setup();
    const kept = tabId();
    controller.changeInputText(kept, 'left', 'kept text');
    const closed = controller.newTab()!;
    const text = 'closed tab line\n'.repeat(2000);
    controller.changeInputText(closed, 'left', text);
    controller.edits.edit(closed, 'left', `${text}edited\n`);
    expect(controller.edits.historyOf(closed).undo.length).toBeGreaterThan(0);
    const results = controller.resultsFor(closed);
    vi.runAllTimers();
    expect(storage.getItem(SESSION_SLOT_KEY)).toContain('closed tab line');
    controller.fileLoaded(closed, 'right', {
      content: '',
      filename: 'big.log',
      nativeSource: { sourceId: 'source-closed', filename: 'big.log', size: 3, modifiedMs: null },
    });

    controller.closeTab(closed);
    await vi.runAllTimersAsync();

    expect(controller.tabs.getState().tabs.map((t) => t.id)).toEqual([kept]);
    expect(controller.resultsFor(closed)).not.toBe(results);
    expect(controller.edits.historyOf(closed).undo).toHaveLength(0);
    expect(controller.edits.undo(closed)).toBe(false);
    expect(releaseNativeSource).toHaveBeenCalledWith('source-closed');
    const stored = [...storage.values.values()].join('\n');
    expect(stored).toContain('kept text');
    expect(stored).not.toContain('closed tab line');
  });

  it('refuses a file pair when the inputs changed during the read', () => {
    const { controller, tabId, workspace } = setup();
    const start = [workspace().leftFile, workspace().rightFile] as const;
    controller.changeInputText(tabId(), 'left', 'typed meanwhile');
    const pair = [
      { content: 'a', filename: 'a.txt' },
      { content: 'b', filename: 'b.txt' },
    ] as const;
    expect(controller.filePairLoaded(tabId(), pair, start)).toBe(false);
    const now = [workspace().leftFile, workspace().rightFile] as const;
    expect(controller.filePairLoaded(tabId(), pair, now)).toBe(true);
  });
});

describe('opening a stored comparison', () => {
  it("replaces a pristine active tab, else adds one, else warns with the caller's advice", () => {
    const { controller, shown, tabId, workspace } = setup();
    const stored = { ...workspace(), leftFile: { content: 'a', filename: 'a.txt' } };
    expect(controller.openComparison(stored, 'advice')).toBe('replaced');
    expect(controller.tabs.getState().tabs).toHaveLength(1);
    expect(controller.openComparison(stored, 'advice')).toBe('added');
    for (let i = 0; i < 6; i += 1) controller.newTab();
    controller.changeInputText(tabId(), 'left', 'busy');
    expect(controller.openComparison(stored, 'advice')).toBe('full');
    expect(shown.at(-1)).toMatchObject({
      kind: 'warning',
      title: '比較タブは最大 8 件までです',
      options: { description: 'advice' },
    });
  });
});

describe('starting over', () => {
  it('lifts the write block when a file pair is opened from the folder view', () => {
    const storage = new MemoryStorage();
    storage.setItem(SESSION_SLOT_KEY, 'not json at all');
    const { controller, tabId, workspace } = setup(storage);
    controller.changeInputText(tabId(), 'left', 'x');
    vi.advanceTimersByTime(600);
    expect(storage.getItem(SESSION_SLOT_KEY)).toBe('not json at all');
    controller.openFolderPair(
      tabId(),
      { content: 'a', filename: 'a.txt' },
      { content: 'b', filename: 'b.txt' },
    );
    expect(workspace()).toMatchObject({ cameFromFolder: true, inputStage: 'results' });
    vi.advanceTimersByTime(600);
    expect(JSON.parse(storage.getItem(SESSION_SLOT_KEY)!)).toMatchObject({ leftContent: 'a' });
  });

  it('sets a common ancestor from a text file and refuses one that is no text', async () => {
    const { controller, shown, tabId, workspace } = setup();
    expect(await controller.setBaseFile(tabId(), new File(['base\n'], 'base.txt'))).toBe(true);
    expect(workspace().baseFile.content).toBe('base\n');
    expect(shown.at(-1)?.title).toBe('共通祖先に base.txt を設定しました');
    expect(await controller.setBaseFile(tabId(), new File([new Uint8Array([0])], 'x.bin'))).toBe(
      false,
    );
    expect(shown.at(-1)?.title).toBe('x.bin を読み込めませんでした');
  });
});

describe('the profile of a tab', () => {
  const word = builtInProfile(BUILT_IN_WORD_ID)!;

  it('applies a copy of the profile in place of the whitespace and structure toggles', () => {
    const { controller, tabId, workspace } = setup();
    controller.setField(tabId(), 'ignoreWhitespace', true);
    controller.setField(tabId(), 'structuredDiff', true);
    expect(controller.applyProfile(tabId(), word)).toBe(true);
    expect(workspace()).toMatchObject({
      appliedProfile: word,
      profileRun: 1,
      ignoreWhitespace: false,
      structuredDiff: false,
    });
    expect(workspace().appliedProfile).not.toBe(word);
    expect(controller.applyProfile('no-such-tab', word)).toBe(false);
  });

  it('reruns with the applied copy and clears back to the plain comparison', () => {
    const { controller, tabId, workspace } = setup();
    expect(controller.rerunProfile(tabId())).toBe(false);
    expect(workspace().profileRun).toBe(0);
    controller.applyProfile(tabId(), word);
    const applied = workspace().appliedProfile;
    expect(controller.rerunProfile(tabId())).toBe(true);
    expect(workspace().profileRun).toBe(2);
    expect(workspace().appliedProfile).toEqual(applied);
    controller.clearProfile(tabId());
    expect(workspace()).toMatchObject({ appliedProfile: null, profileRun: 2 });
  });

  it('keeps the applied profile through the autosave into the next window', () => {
    const storage = new MemoryStorage();
    const first = setup(storage);
    first.controller.changeInputText(first.tabId(), 'left', 'Hello\n');
    first.controller.changeInputText(first.tabId(), 'right', 'hello\n');
    first.controller.applyProfile(first.tabId(), word);
    vi.advanceTimersByTime(500);
    first.controller.tearDown();
    const next = setup(storage);
    expect(next.workspace().appliedProfile).toEqual(word);
    expect(next.workspace().leftFile.content).toBe('Hello\n');
  });
});
