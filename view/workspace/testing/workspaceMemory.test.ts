import { describe, expect, it, vi } from 'vitest';
import { memoryOpenTabs } from '../autosave/openTabsStore';
import type { SlotStorage } from '../autosave/sessionAutosave';
import type { LoadedFile } from '../intake/inputActions';
import { createDefaultWorkspace } from '../model/comparisonWorkspace';
import type { Notices } from '../notices';
import { encodeSharePayload } from '../share/shareCodec';
import { createTestController } from './testController';
import { RECENT_KEY } from '../recents/recentStore';

function memoryStorage(
  initial: Record<string, string> = {},
): SlotStorage & { map: Map<string, string> } {
  const map = new Map(Object.entries(initial));
  return {
    map,
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
}

function recordingNotices() {
  const shown: string[] = [];
  const notices: Notices = {
    success: (t) => void shown.push(`success:${t}`),
    info: (t) => void shown.push(`info:${t}`),
    warning: (t, o) => void shown.push(`warning:${t}${o?.description ? `|${o.description}` : ''}`),
    error: (t, o) => void shown.push(`error:${t}${o?.description ? `|${o.description}` : ''}`),
    dismissAll: () => undefined,
  };
  return { shown, notices };
}

const picked = (name: string, content: string, size = content.length): LoadedFile => ({
  content,
  filename: name,
  sourceMetadata: { name, sizeBytes: size, modifiedAt: '2026-03-01T00:00:00.000Z', picker: 'web' },
});

function address(href: string) {
  const replaced: string[] = [];
  return { href, replace: (url: string) => void replaced.push(url), replaced };
}

const link = (left: string, right: string) =>
  `kelvorin://localhost/index.html#d=${encodeSharePayload({ leftFilename: 'a.txt', rightFilename: 'b.txt', leftContent: left, rightContent: right })}`;

describe('share links at start', () => {
  it('replace a pristine first tab, clear the address, and say so', async () => {
    const { shown, notices } = recordingNotices();
    const controller = createTestController({ notices });
    controller.setUp();
    const at = address(link('x\n', 'y\n'));
    await controller.memory.start(at);
    const state = controller.tabs.getState();
    expect(state.tabs).toHaveLength(1);
    expect(state.tabs[0]!.workspace).toMatchObject({
      inputStage: 'results',
      leftFile: { content: 'x\n' },
    });
    expect(shown).toContain('success:共有URLから差分を読み込みました');
    expect(at.replaced).toEqual(['kelvorin://localhost/index.html']);
  });

  it('add a tab beside work in progress, and keep the link when eight tabs are open', async () => {
    const { shown, notices } = recordingNotices();
    const controller = createTestController({ notices });
    controller.setUp();
    controller.changeInputText(controller.tabs.getState().activeTabId, 'left', 'typed');
    await controller.memory.start(address(link('x', 'y')));
    expect(controller.tabs.getState().tabs).toHaveLength(2);
    expect(shown).toContain('success:共有URLを新しい比較タブで開きました');
    for (let i = 0; i < 6; i += 1)
      controller.tabs.addTab({
        ...createDefaultWorkspace(),
        leftFile: { content: 'w', filename: '' },
      });
    const at = address(link('p', 'q'));
    await controller.memory.start(at);
    expect(shown.at(-1)).toBe(
      'warning:比較タブは最大 8 件までです|比較を1件閉じてからページを再読み込みすると、共有URLを開けます。',
    );
    expect(at.replaced).toEqual([]);
  });

  it('refuse an expired query link, removing it from the address', async () => {
    const { shown, notices } = recordingNotices();
    const controller = createTestController({ notices });
    vi.useFakeTimers({ now: Date.parse('2026-10-01T00:00:00+09:00') });
    const value = new URL(link('a', 'b')).hash.slice(3);
    const at = address(`kelvorin://localhost/index.html?d=${value}`);
    await controller.memory.start(at);
    vi.useRealTimers();
    expect(shown).toContain(
      'error:旧形式の共有 URL は期限切れです|送信者に、共有パネルから新しい #d= 形式のリンクを再発行してもらってください。',
    );
    expect(at.replaced).toEqual(['kelvorin://localhost/index.html']);
    expect(controller.tabs.getState().tabs[0]!.workspace.inputStage).toBe('editing');
  });
});

describe('recent comparisons in the workspace', () => {
  it('record a picked pair once per state, never typed text, and restore with a file of another size', async () => {
    const storage = memoryStorage();
    const controller = createTestController({ storage });
    controller.setUp();
    const tab = controller.tabs.getState().activeTabId;
    controller.filePairLoaded(
      tab,
      [picked('l.txt', 'one\n'), picked('r.txt', 'two\n')],
      [controller.workspaceOf(tab)!.leftFile, controller.workspaceOf(tab)!.rightFile],
    );
    controller.startComparison(tab);
    const first = JSON.parse(storage.map.get(RECENT_KEY)!).records;
    expect(first).toHaveLength(1);
    controller.setField(tab, 'foldUnchanged', true);
    expect(storage.map.get(RECENT_KEY)).toBe(JSON.stringify({ schemaVersion: 1, records: first }));

    controller.memory.openRecent(first[0].id);
    const recovering = controller.tabs.getState().activeTabId;
    expect(recovering).not.toBe(tab);
    expect(
      await controller.memory.checkRecovery(recovering, 'left', {
        ...picked('l.txt', 'x').sourceMetadata!,
        sizeBytes: 99,
      }),
    ).toBe(true);
    controller.fileLoaded(recovering, 'left', picked('l.txt', 'one more\n', 99));
    controller.fileLoaded(recovering, 'right', picked('r.txt', 'two\n'));
    expect(controller.workspaceOf(recovering)).toMatchObject({
      inputStage: 'results',
      pendingRecovery: null,
    });
    const after = JSON.parse(storage.map.get(RECENT_KEY)!).records;
    expect(after).toHaveLength(1);
    expect(after[0]).toMatchObject({ id: first[0].id, left: { sizeBytes: 99 } });

    const typed = controller.newTab()!;
    controller.changeInputText(typed, 'left', 'a');
    controller.changeInputText(typed, 'right', 'b');
    controller.startComparison(typed);
    expect(JSON.parse(storage.map.get(RECENT_KEY)!).records).toHaveLength(1);
  });

  it('keep a store of a newer version untouched, failing each distinct state once', () => {
    const newer = JSON.stringify({ schemaVersion: 2, records: [] });
    const storage = memoryStorage({ [RECENT_KEY]: newer });
    const { shown, notices } = recordingNotices();
    const controller = createTestController({ storage, notices });
    controller.setUp();
    controller.protectedData.ready();
    const tab = controller.tabs.getState().activeTabId;
    const ws = controller.workspaceOf(tab)!;
    controller.filePairLoaded(
      tab,
      [picked('l.txt', 'one\n'), picked('r.txt', 'two\n')],
      [ws.leftFile, ws.rightFile],
    );
    controller.startComparison(tab);
    controller.setField(tab, 'showWhitespace', true);
    controller.setField(tab, 'changesOnly', true);
    expect(storage.map.get(RECENT_KEY)).toBe(newer);
    expect(
      shown.filter((s) => s.startsWith('error:最近使った比較を記録できませんでした')),
    ).toHaveLength(1);
    expect(shown.some((s) => s.startsWith('warning:最近使った比較を読み込めませんでした'))).toBe(
      true,
    );
  });

  it('decline a mismatching file, leaving the side waiting', async () => {
    const storage = memoryStorage();
    const { shown, notices } = recordingNotices();
    const controller = createTestController({ storage, notices, confirm: async () => false });
    controller.setUp();
    const tab = controller.tabs.getState().activeTabId;
    const ws = controller.workspaceOf(tab)!;
    controller.filePairLoaded(
      tab,
      [picked('l.txt', 'one\n'), picked('r.txt', 'two\n')],
      [ws.leftFile, ws.rightFile],
    );
    controller.startComparison(tab);
    controller.memory.openRecent(JSON.parse(storage.map.get(RECENT_KEY)!).records[0].id);
    const recovering = controller.tabs.getState().activeTabId;
    expect(
      await controller.memory.checkRecovery(recovering, 'left', {
        ...picked('other.txt', 'x').sourceMetadata!,
      }),
    ).toBe(false);
    expect(shown).toContain('info:ファイルを変更せず、復旧待ちのままにしました');
  });
});

describe('the open tabs at start', () => {
  it('come back in order with the active one active, unless the user began working first', async () => {
    const backend = memoryOpenTabs();
    const first = createTestController({ openTabs: backend });
    first.setUp();
    await first.memory.start();
    const a = first.tabs.getState().activeTabId;
    first.changeInputText(a, 'left', 'one');
    const b = first.newTab()!;
    first.changeInputText(b, 'left', 'two');
    first.newTab();
    first.activateTab(b);
    await first.memory.flush();
    first.tearDown();

    const second = createTestController({ openTabs: backend });
    second.setUp();
    await second.memory.start();
    const state = second.tabs.getState();
    expect(state.tabs.map((t) => t.workspace.leftFile.content)).toEqual(['one', 'two', '']);
    expect(state.tabs.findIndex((t) => t.id === state.activeTabId)).toBe(1);

    const third = createTestController({ openTabs: backend });
    third.setUp();
    const started = third.memory.start();
    third.changeInputText(third.tabs.getState().activeTabId, 'left', 'new work');
    await started;
    expect(third.tabs.getState().tabs).toHaveLength(1);
  });

  it('say which tabs of the last run could not be kept', async () => {
    const { shown, notices } = recordingNotices();
    const backend = memoryOpenTabs();
    const first = createTestController({ openTabs: backend });
    first.setUp();
    await first.memory.start();
    const a = first.tabs.getState().activeTabId;
    first.changeInputText(a, 'left', 'kept');
    const b = first.newTab()!;
    first.fileLoaded(b, 'left', { content: 'blob:kelvorin://x', filename: 'voice.mp3' });
    await first.memory.flush();
    first.tearDown();
    const second = createTestController({ openTabs: backend, notices });
    second.setUp();
    await second.memory.start();
    expect(second.tabs.getState().tabs).toHaveLength(1);
    expect(
      shown.find((s) => s.startsWith('warning:一部の比較タブは復元できませんでした')),
    ).toContain('「voice.mp3」: 音声・動画の一時データのため');
  });

  it('never put the slot of one tab into another: each tab comes back with its own texts', async () => {
    const storage = memoryStorage();
    const backend = memoryOpenTabs();
    const first = createTestController({ openTabs: backend, storage });
    first.setUp();
    await first.memory.start();
    const a = first.tabs.getState().activeTabId;
    first.changeInputText(a, 'left', 'A old');
    const b = first.newTab()!;
    first.changeInputText(b, 'left', 'B text');
    await first.memory.flush();
    // B active in the stored tabs; then A is switched to and edited, and only the slot
    // gets written before the crash.
    first.activateTab(a);
    first.changeInputText(a, 'left', 'A new');
    first.autosave.flush();
    expect(storage.getItem('kelvorin.session.v1')).toContain('A new');

    const second = createTestController({ openTabs: backend, storage });
    second.setUp();
    await second.memory.start();
    const texts = second.tabs.getState().tabs.map((t) => t.workspace.leftFile.content);
    expect(texts).toEqual(['A old', 'B text']);
  });
});
