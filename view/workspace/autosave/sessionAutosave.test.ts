import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BUILT_IN_WORD_ID, builtInProfile } from '../../text/profiles/builtInProfiles';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createSessionAutosave, type SlotStorage } from './sessionAutosave';
import { readSnapshotText, SESSION_SLOT_KEY } from './sessionSnapshot';

class MemoryStorage implements SlotStorage {
  values = new Map<string, string>();
  failWrites = false;
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}

const typed = (left: string, right: string, over: Partial<ComparisonWorkspace> = {}) => ({
  ...createDefaultWorkspace(),
  leftFile: { content: left, filename: '変更前.txt' },
  rightFile: { content: right, filename: '変更後.txt' },
  ...over,
});

const valid = (over: Record<string, unknown> = {}) =>
  JSON.stringify({
    v: 1,
    leftContent: 'a',
    rightContent: 'b',
    leftFilename: 'l.txt',
    rightFilename: 'r.txt',
    mainTab: 'diff',
    showInlineDiff: true,
    ignoreWhitespace: false,
    showWhitespace: false,
    savedAt: 1,
    ...over,
  });

let storage: MemoryStorage;
const stored = () => storage.getItem(SESSION_SLOT_KEY);
const storedRecord = () => JSON.parse(stored()!) as Record<string, unknown>;

beforeEach(() => {
  vi.useFakeTimers();
  storage = new MemoryStorage();
});
afterEach(() => vi.useRealTimers());

describe('reading the slot', () => {
  it.each([
    ['no value', null, 'empty'],
    ['text that is not JSON', '{', 'corrupt'],
    ['a JSON array', '[1]', 'corrupt'],
    ['no version', valid({ v: undefined }), 'corrupt'],
    ['a fractional version', valid({ v: 1.5 }), 'corrupt'],
    ['a newer version', valid({ v: 2, leftContent: 7 }), 'unsupported'],
    ['a content that is too long', valid({ leftContent: 'x'.repeat(4_000_001) }), 'corrupt'],
    ['a mode that does not exist', valid({ mainTab: 'video' }), 'corrupt'],
    ['a time out of bounds', valid({ savedAt: 8.64e15 + 1 }), 'corrupt'],
    ['a profile of the wrong shape', valid({ appliedProfile: { id: 'p' } }), 'corrupt'],
    ['a valid record', valid(), 'migrated'],
  ])('reads %s as the expected kind', (_name, text, kind) => {
    expect(readSnapshotText(text).kind).toBe(kind);
  });

  it('restores a stored profile that reads as a profile', () => {
    const profile = builtInProfile(BUILT_IN_WORD_ID)!;
    storage.setItem(SESSION_SLOT_KEY, valid({ appliedProfile: profile, inputStage: 'editing' }));
    const workspace = createSessionAutosave({ storage }).restore();
    expect(workspace).toMatchObject({ inputStage: 'editing', appliedProfile: profile });
  });

  it('restores the stored comparison, showing results unless the slot says otherwise', () => {
    storage.setItem(SESSION_SLOT_KEY, valid({ mainTab: 'folder', unifiedView: true }));
    const workspace = createSessionAutosave({ storage }).restore();
    expect(workspace).toMatchObject({
      inputStage: 'results',
      leftFile: { content: 'a', filename: 'l.txt' },
      mainTab: 'folder',
      folderEverOpened: true,
      unifiedView: true,
      structuredDiff: false,
    });
  });

  it('restores a stored temporary URL as an empty side', () => {
    storage.setItem(SESSION_SLOT_KEY, valid({ leftContent: 'blob:kelvorin://x' }));
    const workspace = createSessionAutosave({ storage }).restore();
    expect(workspace.leftFile).toEqual({ content: '', filename: '' });
  });

  it('starts empty when the storage fails at start', () => {
    const broken: SlotStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => undefined,
      removeItem: () => undefined,
    };
    expect(createSessionAutosave({ storage: broken }).restore()).toEqual(createDefaultWorkspace());
  });
});

describe('saving the slot', () => {
  it('writes 500 ms after the last change, each change restarting the wait', () => {
    const autosave = createSessionAutosave({ storage, now: () => 42 });
    autosave.restore();
    autosave.observe(typed('a', ''));
    vi.advanceTimersByTime(400);
    autosave.observe(typed('ab', ''));
    vi.advanceTimersByTime(400);
    expect(stored()).toBeNull();
    vi.advanceTimersByTime(100);
    expect(storedRecord()).toMatchObject({ v: 1, savedAt: 42, leftContent: 'ab' });
  });

  it('never overwrites a slot of a newer version until the user starts over', () => {
    const newer = valid({ v: 2, future: true });
    storage.setItem(SESSION_SLOT_KEY, newer);
    const autosave = createSessionAutosave({ storage });
    expect(autosave.restore()).toEqual(createDefaultWorkspace());
    autosave.observe(typed('a', 'b'));
    vi.advanceTimersByTime(500);
    autosave.observe(typed('a', 'bc', { inputStage: 'results' }));
    expect(autosave.flush()).toBe('blocked');
    expect(stored()).toBe(newer);
    autosave.liftBlock();
    autosave.observe(typed('sample', 'texts'));
    expect(autosave.flush()).toBe('saved');
    expect(storedRecord()).not.toHaveProperty('future');
  });

  it('lifts the block and removes the slot when the comparison is cleared', () => {
    storage.setItem(SESSION_SLOT_KEY, '{not json');
    const autosave = createSessionAutosave({ storage });
    autosave.restore();
    expect(autosave.isBlocked()).toBe(true);
    autosave.clear(createDefaultWorkspace());
    expect(stored()).toBeNull();
    autosave.observe(createDefaultWorkspace());
    expect(autosave.flush()).toBeNull();
    autosave.observe(typed('x', 'y'));
    expect(autosave.flush()).toBe('saved');
  });

  it('keeps unknown fields across saves, the known fields winning, until the comparison changes', () => {
    storage.setItem(SESSION_SLOT_KEY, valid({ future: { a: 1 }, leftContent: 'old' }));
    const autosave = createSessionAutosave({ storage });
    autosave.restore();
    autosave.observe(typed('new', 'b'));
    autosave.flush();
    expect(storedRecord()).toMatchObject({ future: { a: 1 }, leftContent: 'new' });
    autosave.observe(typed('newer', 'b'));
    autosave.flush();
    expect(storedRecord()).toHaveProperty('future');
    autosave.dropUnknownFields();
    autosave.observe(typed('other tab', 'b'));
    autosave.flush();
    expect(storedRecord()).not.toHaveProperty('future');
  });

  it('reads the slot again when another writer changed it', () => {
    const autosave = createSessionAutosave({ storage });
    autosave.restore();
    storage.setItem(SESSION_SLOT_KEY, valid({ extra: 'kept' }));
    autosave.observe(typed('a', 'b'));
    expect(autosave.flush()).toBe('saved');
    expect(storedRecord()).toMatchObject({ extra: 'kept', leftContent: 'a' });
    storage.setItem(SESSION_SLOT_KEY, valid({ v: 3 }));
    autosave.observe(typed('a', 'bb'));
    expect(autosave.flush()).toBe('blocked');
  });

  it('saves a temporary URL side as empty, name included', () => {
    const autosave = createSessionAutosave({ storage });
    autosave.restore();
    autosave.observe({
      ...createDefaultWorkspace(),
      inputStage: 'results',
      leftFile: { content: 'blob:kelvorin://localhost/1', filename: 'a.mp3' },
      rightFile: { content: 'blob:kelvorin://localhost/2', filename: 'b.mp3' },
    });
    autosave.flush();
    expect(storedRecord()).toMatchObject({
      leftContent: '',
      leftFilename: '',
      rightContent: '',
      rightFilename: '',
    });
  });

  it('removes the slot and saves nothing while a side is held by the native engine', () => {
    storage.setItem(SESSION_SLOT_KEY, valid());
    const autosave = createSessionAutosave({ storage });
    autosave.restore();
    autosave.observe({
      ...typed('', ''),
      leftFile: {
        content: '',
        filename: 'big.log',
        nativeSource: { sourceId: 'source-1', filename: 'big.log', size: 1, modifiedMs: null },
      },
    });
    expect(stored()).toBeNull();
    vi.advanceTimersByTime(1000);
    expect(stored()).toBeNull();
  });

  it('warns once per window when the record is too large or storage fails', () => {
    const onSaveFailure = vi.fn();
    const autosave = createSessionAutosave({ storage, onSaveFailure });
    autosave.restore();
    autosave.observe(typed('x'.repeat(2_000_000), 'y'.repeat(2_000_000)));
    expect(autosave.flush()).toBe('tooLarge');
    storage.failWrites = true;
    autosave.observe(typed('a', 'b'));
    expect(autosave.flush()).toBe('unavailable');
    expect(onSaveFailure).toHaveBeenCalledTimes(1);
  });
});
