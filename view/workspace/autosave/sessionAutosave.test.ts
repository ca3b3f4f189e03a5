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
  it('says nothing of a record too large for the slot when the open tabs keep it', () => {
    const onSaveFailure = vi.fn();
    const autosave = createSessionAutosave({
      storage,
      onSaveFailure,
      largeTextsKeptElsewhere: true,
    });
    autosave.restore();
    autosave.observe(typed('x'.repeat(2_000_000), 'y'.repeat(2_000_000)));
    expect(autosave.flush()).toBe('tooLarge');
    expect(onSaveFailure).not.toHaveBeenCalled();
    // A storage that refuses writes is still a failure the user must hear of.
    storage.failWrites = true;
    autosave.observe(typed('a', 'b'));
    expect(autosave.flush()).toBe('unavailable');
    expect(onSaveFailure).toHaveBeenCalledTimes(1);
  });
});

/** Keeps values up to a quota of characters, as the engine's storage refuses a write past it. */
class QuotaStorage extends MemoryStorage {
  constructor(private readonly quota: number) {
    super();
  }
  override setItem(key: string, value: string) {
    if (value.length > this.quota) throw new DOMException('quota', 'QuotaExceededError');
    super.setItem(key, value);
  }
}

describe('saves that do not stick', () => {
  it('never restores a new left text beside the old right one when the second paste fails', () => {
    storage = new QuotaStorage(2_000_000);
    const first = createSessionAutosave({ storage, onSaveFailure: vi.fn() });
    first.restore();
    first.observe(typed('古い左\n', '古い右\n'));
    expect(first.flush()).toBe('saved');
    const newLeft = '新しい左\n'.repeat(280_000);
    first.observe(typed(newLeft, '古い右\n'));
    expect(first.flush()).toBe('saved');
    // The second side's text takes the record past the quota: nothing of it may stay.
    first.observe(typed(newLeft, '新しい右\n'.repeat(280_000)));
    expect(first.flush()).toBe('unavailable');
    expect(stored()).toBeNull();
    const restored = createSessionAutosave({ storage }).restore();
    expect([restored.leftFile.content, restored.rightFile.content]).toEqual(['', '']);
  });

  it('removes the older record when the comparison of now is too large to keep', () => {
    const onSaveFailure = vi.fn();
    const autosave = createSessionAutosave({ storage, onSaveFailure });
    autosave.restore();
    autosave.observe(typed('a', 'b'));
    autosave.flush();
    autosave.observe(typed('x'.repeat(25_000_000), 'b'));
    expect(autosave.flush()).toBe('tooLarge');
    expect(stored()).toBeNull();
    expect(onSaveFailure).toHaveBeenCalledTimes(1);
  });

  it('warns once when the storage accepts a write and keeps nothing, and tries again later', () => {
    class ForgetfulStorage extends MemoryStorage {
      forget = true;
      override setItem(key: string, value: string) {
        if (!this.forget) super.setItem(key, value);
      }
    }
    const forgetful = new ForgetfulStorage();
    storage = forgetful;
    const onSaveFailure = vi.fn();
    const autosave = createSessionAutosave({ storage, onSaveFailure });
    autosave.restore();
    autosave.observe(typed('a', 'b'));
    expect(autosave.flush()).toBe('unavailable');
    autosave.observe(typed('a2', 'b'));
    expect(autosave.flush()).toBe('unavailable');
    expect(onSaveFailure).toHaveBeenCalledTimes(1);
    forgetful.forget = false;
    vi.advanceTimersByTime(30_000);
    expect(storedRecord().leftContent).toBe('a2');
  });

  it('warns once when the check after a save finds the folder refusing writes', async () => {
    const onSaveFailure = vi.fn();
    let kept = false;
    const checkDurable = vi.fn(() => Promise.resolve(kept));
    const autosave = createSessionAutosave({ storage, onSaveFailure, checkDurable });
    autosave.restore();
    autosave.observe(typed('a', 'b'));
    expect(autosave.flush()).toBe('saved');
    await vi.waitFor(() => expect(onSaveFailure).toHaveBeenCalledTimes(1));
    // The same comparison is written again later, and checked again.
    kept = true;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(checkDurable).toHaveBeenCalledTimes(2);
    expect(onSaveFailure).toHaveBeenCalledTimes(1);
  });
});

describe('a protected slot', () => {
  it.each([
    ['a newer version', valid({ v: 2 }), 'newer'],
    ['an unreadable record', '{"v":1,', 'unreadable'],
  ])('says so at start for %s', (_, text, reason) => {
    storage.setItem(SESSION_SLOT_KEY, text);
    const onBlocked = vi.fn();
    createSessionAutosave({ storage, onBlocked }).restore();
    expect(onBlocked).toHaveBeenCalledWith(reason);
  });

  it('says so when another writer leaves a record this version cannot read', () => {
    const onBlocked = vi.fn();
    const autosave = createSessionAutosave({ storage, onBlocked });
    autosave.restore();
    storage.setItem(SESSION_SLOT_KEY, valid({ v: 3 }));
    autosave.observe(typed('a', 'b'));
    expect(autosave.flush()).toBe('blocked');
    autosave.observe(typed('a', 'c'));
    expect(autosave.flush()).toBe('blocked');
    expect(onBlocked).toHaveBeenCalledTimes(1);
    expect(onBlocked).toHaveBeenCalledWith('newer');
    expect(storedRecord().v).toBe(3);
  });
});
