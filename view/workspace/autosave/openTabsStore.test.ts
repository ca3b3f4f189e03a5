import { describe, expect, it, vi } from 'vitest';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createSessionTabsOwner } from '../model/sessionTabsOwner';
import { unsavedSides } from '../model/sideEdits';
import {
  assembleWindow,
  buildOpenTabsRecord,
  createOpenTabsKeeper,
  memoryOpenTabs,
  readOpenTabs,
  skippedDescription,
  workspaceFromStoredTab,
} from './openTabsStore';

const text = (
  left: string,
  right: string,
  extra: Partial<ComparisonWorkspace> = {},
): ComparisonWorkspace => ({
  ...createDefaultWorkspace(),
  inputStage: 'results',
  leftFile: { content: left, filename: `${left}.txt` },
  rightFile: { content: right, filename: `${right}.txt` },
  ...extra,
});

let n = 0;
const draw = () => `comparison-${++n}`;

function ownerWith(workspaces: ComparisonWorkspace[], active: number) {
  const owner = createSessionTabsOwner(workspaces[0], draw);
  owner.restoreTabs(workspaces, active);
  return owner;
}

describe('the open tabs store', () => {
  it('keeps every tab in order with the active one, its encoding, file and view options', () => {
    const sjis = new File([new Uint8Array([0x82, 0xa0])], 'a.txt');
    const tabs = [
      text('a', 'b', {
        leftFile: {
          content: 'あ',
          filename: 'a.txt',
          encoding: { encoding: 'shift_jis', source: 'manual' },
          sourceFile: sjis,
        },
      }),
      text('c', 'd', { foldUnchanged: true, foldContext: 5, unified: true, changesOnly: true }),
      text('e', 'f'),
    ];
    const owner = ownerWith(tabs, 1);
    const record = buildOpenTabsRecord(owner.getState(), 1)!;
    expect(readOpenTabs(structuredClone(record)).kind).toBe('ready');
    expect(record.activeIndex).toBe(1);
    const back = record.tabs.map(workspaceFromStoredTab);
    expect(back.map((w) => w.leftFile.content)).toEqual(['あ', 'c', 'e']);
    expect(back[0]!.leftFile.encoding).toEqual({ encoding: 'shift_jis', source: 'manual' });
    expect(back[0]!.leftFile.sourceFile).toBe(sjis);
    expect(back[1]).toMatchObject({
      foldUnchanged: true,
      foldContext: 5,
      unified: true,
      changesOnly: true,
    });
    // Stored under the name every version has written.
    expect(record.tabs[1]).toMatchObject({ unifiedView: true });
  });

  it('keeps a side’s link to its file across a restart, with its unsaved edits still unsaved', () => {
    const tabs = [
      text('a', 'b', {
        leftFile: {
          content: 'edited\n',
          filename: 'a.txt',
          savedFile: { fileId: 'file-1', savedText: 'as read\n' },
        },
        rightFile: {
          content: 'saved\n',
          filename: 'b.txt',
          savedFile: { fileId: 'file-2', savedText: 'saved\n' },
        },
      }),
      text('pasted', 'b', { leftFile: { content: 'typed\n', filename: '', edited: true } }),
    ];
    const record = buildOpenTabsRecord(ownerWith(tabs, 0).getState(), 1)!;
    const read = readOpenTabs(JSON.parse(JSON.stringify(record)));
    expect(read.kind).toBe('ready');
    // A saved side keeps no second copy of its text.
    expect(record.tabs[0]!.rightFile.savedFile).toEqual({ fileId: 'file-2' });
    const [linked, typed] = record.tabs.map(workspaceFromStoredTab);
    expect(linked!.leftFile.savedFile).toEqual({ fileId: 'file-1', savedText: 'as read\n' });
    expect(linked!.rightFile.savedFile).toEqual({ fileId: 'file-2', savedText: 'saved\n' });
    expect(unsavedSides(linked!)).toEqual(['left']);
    expect(linked!.leftFile.unsavedRestored).toBeUndefined();
    expect(typed!.leftFile.savedFile).toBeUndefined();
  });

  it('names the tabs it cannot keep, and keeps the one before an active tab that is not kept', () => {
    const native = text('n', 'm', {
      leftFile: {
        content: '',
        filename: 'big.log',
        nativeSource: { sourceId: 's1', filename: 'big.log', size: 1, modifiedMs: null },
      },
      rightFile: {
        content: '',
        filename: 'big2.log',
        nativeSource: { sourceId: 's2', filename: 'big2.log', size: 1, modifiedMs: null },
      },
    });
    const media = text('x', 'y', { leftFile: { content: 'blob:kelvorin://1', filename: 'a.mp3' } });
    const huge = text('z'.repeat(32_000_001), 'w');
    const owner = ownerWith([text('a', 'b'), native, media, huge], 1);
    const record = buildOpenTabsRecord(owner.getState(), 1)!;
    expect(record.tabs).toHaveLength(1);
    expect(record.activeIndex).toBe(0);
    expect(record.skipped.map((s) => s.reason)).toEqual(['native', 'media', 'too-large']);
    expect(skippedDescription(record.skipped)).toContain('「big.log ↔ big2.log」: 大容量テキスト');
  });

  it.each([
    ['a newer version', { v: 2, tabs: [] }, 'newer'],
    ['an unreadable value', { v: 1, tabs: 'nope' }, 'unreadable'],
    ['a value that is not a record', 'text', 'unreadable'],
  ])('never overwrites %s, and says so', async (_, stored, reason) => {
    vi.useFakeTimers();
    const backend = memoryOpenTabs(stored);
    const onBlocked = vi.fn();
    const keeper = createOpenTabsKeeper({ backend, onBlocked });
    expect(await keeper.load()).toEqual({ kind: 'blocked', reason });
    keeper.observe(ownerWith([text('a', 'b')], 0).getState());
    await vi.runAllTimersAsync();
    await keeper.flush();
    expect(backend.value).toBe(stored);
    expect(onBlocked).toHaveBeenCalledWith(reason);
    keeper.liftBlock();
    await keeper.flush();
    expect(readOpenTabs(backend.value).kind).toBe('ready');
    vi.useRealTimers();
  });

  it('writes nothing before it has read what is stored', async () => {
    const backend = memoryOpenTabs({ v: 2 });
    const keeper = createOpenTabsKeeper({ backend });
    keeper.observe(ownerWith([text('a', 'b')], 0).getState());
    await keeper.flush();
    expect(backend.value).toEqual({ v: 2 });
  });

  it('puts the window together from its tab records, leaving out and counting one it cannot read', () => {
    const owner = ownerWith([text('a', 'b'), text('c', 'd'), text('e', 'f')], 2);
    const record = buildOpenTabsRecord(owner.getState(), 1)!;
    const ids = record.ids!;
    const tabs = new Map<string, unknown>([
      [ids[0]!, record.tabs[0]],
      [ids[1]!, { damaged: true }],
      [ids[2]!, record.tabs[2]],
    ]);
    const window = { v: 1, savedAt: 1, order: ids, activeIndex: 2, skipped: [] };
    const reading = readOpenTabs(assembleWindow(window, tabs));
    expect(reading.kind).toBe('ready');
    if (reading.kind !== 'ready') return;
    expect(reading.record.tabs.map((t) => t.leftFile.content)).toEqual(['a', 'e']);
    expect(reading.record.activeIndex).toBe(1);
    expect(reading.record.unreadableTabs).toBe(1);
    expect(readOpenTabs(assembleWindow({ v: 3, order: 'x' }, tabs))).toEqual({
      kind: 'blocked',
      reason: 'newer',
    });
    expect(assembleWindow(undefined, tabs)).toBeUndefined();
  });

  it('writes again only the tabs that changed since its last write', async () => {
    const backend = memoryOpenTabs();
    const write = vi.spyOn(backend, 'write');
    const keeper = createOpenTabsKeeper({ backend });
    await keeper.load();
    const owner = ownerWith([text('a', 'b'), text('c', 'd')], 0);
    keeper.observe(owner.getState());
    await keeper.flush();
    const [first, second] = owner.getState().tabs;
    owner.updateTab(second!.id, (w) => ({ ...w, leftFile: { content: 'C', filename: 'c.txt' } }));
    keeper.observe(owner.getState());
    await keeper.flush();
    expect([...write.mock.calls[1]![1]!]).toEqual([first!.id]);
  });

  it('checks before a write without reading back the texts it wrote, and still stops for a newer window', async () => {
    const backend = memoryOpenTabs();
    const read = vi.spyOn(backend, 'read');
    const onBlocked = vi.fn();
    const keeper = createOpenTabsKeeper({ backend, onBlocked });
    await keeper.load();
    const big = 'a long line\n'.repeat(1000);
    const long = text('a', 'b', { leftFile: { content: big, filename: 'long.txt' } });
    const owner = ownerWith([long, text('c', 'd')], 0);
    keeper.observe(owner.getState());
    await keeper.flush();
    expect(read.mock.calls.at(-1)![0]?.size ?? 0).toBe(0);
    const stored = backend.value as { ids: string[]; tabs: unknown[] };

    const [, second] = owner.getState().tabs;
    owner.updateTab(second!.id, (w) => ({ ...w, leftFile: { content: 'C', filename: 'c.txt' } }));
    keeper.observe(owner.getState());
    await keeper.flush();
    // The records of the last write stand in for what the store would answer.
    const known = read.mock.calls.at(-1)![0]!;
    expect([...known.keys()]).toEqual(stored.ids);
    expect([...known.values()]).toEqual(stored.tabs);
    expect(onBlocked).not.toHaveBeenCalled();

    // Another window of a newer version wrote meanwhile: its record is read and kept.
    backend.value = { v: 2 };
    owner.updateTab(second!.id, (w) => ({ ...w, leftFile: { content: 'D', filename: 'd.txt' } }));
    keeper.observe(owner.getState());
    await keeper.flush();
    expect(backend.value).toEqual({ v: 2 });
    expect(onBlocked).toHaveBeenCalledWith('newer');
  });

  it('says when the database cannot be read at start, and starts empty', async () => {
    const onUnavailable = vi.fn();
    const backend = {
      read: async () => {
        throw new DOMException('the database file is damaged', 'UnknownError');
      },
      write: async () => undefined,
      remove: async () => undefined,
    };
    const keeper = createOpenTabsKeeper({ backend, onUnavailable });
    expect(await keeper.load()).toEqual({ kind: 'empty' });
    expect(onUnavailable).toHaveBeenCalledOnce();
  });
});
