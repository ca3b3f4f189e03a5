import { describe, expect, it, vi } from 'vitest';
import type { SaveOutcome } from '../../native/chosenFileSchemas';
import { changeBlocks } from '../../text/edit/changeBlocks';
import { diffTextPlain } from '../../text/plainDiff';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createSessionTabsOwner } from '../model/sessionTabsOwner';
import { unsavedSides } from '../model/sideEdits';
import type { Notices, NoticeOptions } from '../notices';
import { CHANGED_ON_DISK_TITLE, createChoices, UNSAVED_CLOSE_TITLE } from './choices';
import { createSideEditor, NO_PLACE_TO_SAVE_BACK, type FileCommands } from './sideEditor';

const base64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');

function fileTab(left: string, right: string): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    inputStage: 'results',
    leftFile: {
      content: left,
      filename: 'a.c',
      encoding: { encoding: 'utf-8', source: 'valid-utf8' },
      savedFile: { fileId: 'file-a', savedText: left },
    },
    rightFile: {
      content: right,
      filename: 'b.c',
      encoding: { encoding: 'shift_jis', source: 'heuristic' },
      savedFile: { fileId: 'file-b', savedText: right },
    },
  };
}

/** The host as files on a disk the test holds. */
function fakeHost(disk: Record<string, string>) {
  const outcomes: SaveOutcome[] = [];
  const files: FileCommands = {
    readFile: vi.fn(async ({ fileId }) => ({ data: base64(disk[fileId] ?? '') })),
    status: vi.fn(async () => ({ present: true, changed: true })),
    save: vi.fn(async ({ fileId, text }) => {
      const next = outcomes.shift();
      if (next) return next;
      disk[fileId] = text;
      return { status: 'saved', size: text.length, modifiedMs: 1 } as const;
    }),
    saveAs: vi.fn(async ({ suggestedName }) => ({
      fileId: 'file-new',
      name: suggestedName,
      path: `/tmp/${suggestedName}`,
      size: 1,
      modifiedMs: 1,
      encoding: 'utf-8' as const,
    })),
  };
  return { files, outcomes };
}

function setup(workspace = fileTab('a\nB\nc\n', 'a\nb\nc\n'), disk: Record<string, string> = {}) {
  const tabs = createSessionTabsOwner(workspace);
  const tabId = tabs.getState().tabs[0]!.id;
  const shown: { kind: string; title: string; options?: NoticeOptions }[] = [];
  const record = (kind: string) => (title: string, options?: NoticeOptions) =>
    void shown.push({ kind, title, options });
  const notices: Notices = {
    success: record('success'),
    info: record('info'),
    warning: record('warning'),
    error: record('error'),
    dismissAll: () => undefined,
  };
  const choices = createChoices();
  const host = fakeHost(disk);
  const editor = createSideEditor({ tabs, notices, choices, files: host.files });
  const w = () => tabs.getState().tabs[0]!.workspace;
  const blocks = () =>
    changeBlocks(diffTextPlain(w().leftFile.content, w().rightFile.content, false).lines);
  /** Answers the next question with `id` once it is asked. */
  const answer = (id: string) =>
    new Promise<string>((resolve) => {
      const off = choices.subscribe(() => {
        const q = choices.current();
        if (!q) return;
        off();
        resolve(q.question.title);
        q.answer(id);
      });
    });
  return { tabs, tabId, editor, w, blocks, shown, host, answer, disk };
}

describe('the side editor', () => {
  it('takes a change across, marks the side unsaved, and undo brings the bytes back', () => {
    const s = setup();
    s.editor.copy(s.tabId, s.blocks()[0]!, 'toRight');
    expect(s.w().rightFile.content).toBe('a\nB\nc\n');
    expect(unsavedSides(s.w())).toEqual(['right']);
    expect(s.editor.undo(s.tabId)).toBe(true);
    expect(s.w().rightFile.content).toBe('a\nb\nc\n');
    expect(unsavedSides(s.w())).toEqual([]);
    expect(s.editor.redo(s.tabId)).toBe(true);
    expect(s.w().rightFile.content).toBe('a\nB\nc\n');
  });

  it('saves a side to its file by identifier, in the encoding it was read in', async () => {
    const s = setup();
    s.editor.copy(s.tabId, s.blocks()[0]!, 'toRight');
    expect(await s.editor.save(s.tabId, 'right')).toBe('saved');
    expect(s.host.files.save).toHaveBeenCalledWith({
      fileId: 'file-b',
      text: 'a\nB\nc\n',
      overwrite: false,
      encoding: 'shift_jis',
    });
    expect(unsavedSides(s.w())).toEqual([]);
    expect(s.shown).toContainEqual({ kind: 'success', title: 'b.c を保存しました' });
  });

  it('asks when the file changed on disk, and overwrites only when told to', async () => {
    const s = setup();
    s.editor.edit(s.tabId, 'left', 'mine\n');
    s.host.outcomes.push({ status: 'conflict', reason: 'changed' });
    const asked = s.answer('overwrite');
    expect(await s.editor.save(s.tabId, 'left')).toBe('saved');
    expect(await asked).toBe(CHANGED_ON_DISK_TITLE);
    expect(vi.mocked(s.host.files.save).mock.calls.map(([a]) => a.overwrite)).toEqual([
      false,
      true,
    ]);
  });

  it('reads the file again on request and keeps the edit one undo away', async () => {
    const s = setup(undefined, { 'file-a': 'theirs\n' });
    s.editor.edit(s.tabId, 'left', 'mine\n');
    s.host.outcomes.push({ status: 'conflict', reason: 'changed' });
    const asked = s.answer('reload');
    expect(await s.editor.save(s.tabId, 'left')).toBe('cancelled');
    await asked;
    expect(s.w().leftFile.content).toBe('theirs\n');
    expect(unsavedSides(s.w())).toEqual([]);
    s.editor.undo(s.tabId);
    expect(s.w().leftFile.content).toBe('mine\n');
  });

  it('reloads a changed file without edits and tells so; asks when there are edits', async () => {
    const s = setup(undefined, { 'file-a': 'new on disk\n', 'file-b': 'other\n' });
    await s.editor.fileChanged('file-a');
    expect(s.w().leftFile.content).toBe('new on disk\n');
    expect(s.shown.map((n) => n.title)).toContain(
      'a.c がディスク上で変更されたため、読み直して比較しました',
    );

    s.editor.edit(s.tabId, 'right', 'edited\n');
    const asked = s.answer('cancel');
    await s.editor.fileChanged('file-b');
    expect(await asked).toBe(CHANGED_ON_DISK_TITLE);
    expect(s.w().rightFile.content).toBe('edited\n');
  });

  it('takes a change reported while its own save runs as that save, checking once after', async () => {
    const s = setup();
    s.editor.edit(s.tabId, 'left', 'x\n');
    let release!: () => void;
    vi.mocked(s.host.files.save).mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          release = () => resolve({ status: 'saved', size: 2, modifiedMs: 1 });
        }),
    );
    vi.mocked(s.host.files.status).mockResolvedValue({ present: true, changed: false });
    const saved = s.editor.save(s.tabId, 'left');
    await s.editor.fileChanged('file-a');
    expect(s.host.files.status).not.toHaveBeenCalled();
    release();
    expect(await saved).toBe('saved');
    await vi.waitFor(() => expect(s.host.files.status).toHaveBeenCalledTimes(1));
    expect(s.w().leftFile.content).toBe('x\n');
  });

  it('asks before a tab with unsaved edits closes: cancel keeps it, discard lets it go', async () => {
    const s = setup();
    expect(await s.editor.mayCloseTab(s.tabId)).toBe(true);
    s.editor.edit(s.tabId, 'right', 'changed\n');
    const cancelled = s.answer('cancel');
    expect(await s.editor.mayCloseTab(s.tabId)).toBe(false);
    expect(await cancelled).toBe(UNSAVED_CLOSE_TITLE);
    s.answer('discard');
    expect(await s.editor.mayCloseTab(s.tabId)).toBe(true);
    s.answer('save');
    expect(await s.editor.mayCloseWindow()).toBe(true);
    expect(s.host.files.save).toHaveBeenCalledTimes(1);
  });

  it('offers a pasted text only a save under a new name, which then links the side', async () => {
    const s = setup(createDefaultWorkspace());
    s.editor.edit(s.tabId, 'left', 'pasted\n');
    expect(unsavedSides(s.w())).toEqual([]);
    expect(await s.editor.save(s.tabId, 'left')).toBe('saved');
    expect(s.host.files.save).not.toHaveBeenCalled();
    expect(s.host.files.saveAs).toHaveBeenCalledWith({
      suggestedName: '変更前.txt',
      text: 'pasted\n',
      fileId: null,
      encoding: null,
    });
    expect(s.w().leftFile.savedFile).toEqual({ fileId: 'file-new', savedText: 'pasted\n' });
  });

  it('says why a file read through the page saves only under a new name', async () => {
    const base = createDefaultWorkspace();
    const picked = new File(['picked\n'], 'picked.txt');
    const s = setup({
      ...base,
      leftFile: { content: 'picked\n', filename: 'picked.txt', sourceFile: picked },
    });
    s.editor.edit(s.tabId, 'left', 'edited\n');
    expect(await s.editor.save(s.tabId, 'left')).toBe('saved');
    expect(s.host.files.save).not.toHaveBeenCalled();
    expect(s.shown).toContainEqual({
      kind: 'info',
      title: NO_PLACE_TO_SAVE_BACK,
      options: undefined,
    });
    expect(s.host.files.saveAs).toHaveBeenCalledWith(
      expect.objectContaining({ suggestedName: 'picked.txt', text: 'edited\n', fileId: null }),
    );
  });

  it('says why a save failed and keeps the edits', async () => {
    const s = setup();
    s.editor.edit(s.tabId, 'right', 'a😀\n');
    vi.mocked(s.host.files.save).mockRejectedValueOnce(
      new Error('b.c の 1 行目の文字「😀」（U+1F600）は Shift_JIS で保存できません'),
    );
    expect(await s.editor.save(s.tabId, 'right')).toBe('failed');
    expect(s.shown.at(-1)).toMatchObject({ kind: 'error', title: '保存できませんでした' });
    expect(unsavedSides(s.w())).toEqual(['right']);
  });
});
