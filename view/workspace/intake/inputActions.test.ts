import { describe, expect, it } from 'vitest';
import {
  createDefaultWorkspace,
  type ComparisonWorkspace,
  type InputFile,
  type PendingRecovery,
} from '../model/comparisonWorkspace';
import { clearComparison, restoreCleared } from '../model/clearComparison';
import { backLabel, canToggleMerge, goBack } from '../model/workspaceModes';
import {
  changeInputText,
  clearSide,
  handleFileLoad,
  loadFilePair,
  loadSample,
  startComparison,
  swapFiles,
  undoInput,
} from './inputActions';
import { inputProblem, intakeStatus, mismatchAlert } from './inputProblem';
import { isPatchInput } from '../model/patchInput';

const base = createDefaultWorkspace();
const file = (filename: string, content = 'x'): InputFile => ({ content, filename });
const pair = (left: InputFile, right: InputFile): ComparisonWorkspace => ({
  ...base,
  leftFile: left,
  rightFile: right,
});
const nativeFile: InputFile = {
  content: '',
  filename: 'big.log',
  nativeSource: { sourceId: 'source-1', filename: 'big.log', size: 9, modifiedMs: null },
};
const recovery: PendingRecovery = {
  recentComparisonId: 'r1',
  left: {
    expected: { name: 'a.txt', sizeBytes: 1, modifiedAt: null, picker: 'web' },
    recovered: false,
  },
  right: {
    expected: { name: 'b.txt', sizeBytes: 1, modifiedAt: null, picker: 'web' },
    recovered: false,
  },
};
const PATCH = 'diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n-a\n+b\n';

describe('input problems', () => {
  it.each<[string, ComparisonWorkspace, string | null]>([
    ['nothing', base, '左右にテキストを入力するか、ファイルを選んでください'],
    ['only a right side', pair(file('', ''), file('b.txt')), '変更前を入力してください'],
    ['only a left side', pair(file('a.txt'), file('', '')), '変更後を入力してください'],
    [
      'one native side',
      pair(nativeFile, file('b.txt')),
      '左右を同じ読込方式に揃えてください。大容量テキストは両側で選択してください。',
    ],
    [
      'an image and a text',
      pair(file('a.png'), file('b.txt')),
      '左は画像、右はテキストです。両方を同じ種類のファイルに揃えてください。',
    ],
    ['a pasted patch and nothing', pair(file('変更前.txt', PATCH), file('', '')), null],
    ['two texts', pair(file('a.txt'), file('b.md')), null],
    [
      'a pending recovery',
      { ...pair(file('a.txt'), file('b.txt')), pendingRecovery: recovery },
      '履歴のファイルを左右それぞれ選び直してください',
    ],
  ])('with %s', (_name, workspace, problem) => {
    expect(inputProblem(workspace)).toBe(problem);
  });

  it('says the comparison can start, or that a side is loading', () => {
    const ready = pair(file('a.txt'), file('b.txt'));
    expect(intakeStatus(ready)).toBe('比較できます');
    expect(intakeStatus({ ...ready, inputLoading: { left: true, right: false } })).toBe(
      'ファイルを読み込み中…',
    );
  });

  it('raises the mismatch alert only when both sides hold inputs of different kinds', () => {
    expect(mismatchAlert(pair(file('a.mp3'), file('b.mp4')))).toBe(
      '変更前は音声、変更後は動画です。同じ種類のファイル同士を比較してください。',
    );
    expect(mismatchAlert(pair(file('a.mp3'), file('', '')))).toBeNull();
  });

  it('finds a patch by its name or by a hunk header with a file header', () => {
    expect(isPatchInput(file('fix.PATCH'))).toBe(true);
    expect(isPatchInput(file('x.txt', PATCH))).toBe(true);
    expect(isPatchInput(file('x.txt', '@@ -1 +1 @@\n-a\n+b\n'))).toBe(false);
    expect(isPatchInput(file('fix.diff', ''))).toBe(false);
  });
});

describe('intake actions', () => {
  it('turns a side into typed text with a default name, marking text that came from a file', () => {
    let w = changeInputText(base, 'left', 'hello');
    expect(w.leftFile).toEqual({ content: 'hello', filename: '変更前.txt' });
    w = handleFileLoad(w, 'right', {
      content: 'a',
      filename: 'r.txt',
      sourceMetadata: { name: 'r.txt', sizeBytes: 1, modifiedAt: null, picker: 'web' },
      encoding: { encoding: 'shift_jis', source: 'heuristic' },
    }).workspace;
    w = changeInputText(w, 'right', 'ab');
    expect(w.rightFile).toEqual({ content: 'ab', filename: 'r.txt', edited: true });
    expect(w.inputUndo).toBeNull();
  });

  it('opens a loaded patch with an empty other side at once', () => {
    const { workspace } = handleFileLoad(base, 'left', { content: PATCH, filename: 'fix.patch' });
    expect(workspace.inputStage).toBe('results');
  });

  it('opens the results when a loaded file completes a recovery', () => {
    let w: ComparisonWorkspace = { ...base, pendingRecovery: recovery };
    let outcome = handleFileLoad(w, 'left', { content: 'a', filename: 'a.txt' });
    expect(outcome.completedRecovery).toBe(false);
    expect(outcome.workspace.pendingRecovery?.left.recovered).toBe(true);
    w = outcome.workspace;
    outcome = handleFileLoad(w, 'right', { content: 'b', filename: 'b.txt' });
    expect(outcome.completedRecovery).toBe(true);
    expect(outcome.workspace).toMatchObject({ pendingRecovery: null, inputStage: 'results' });
  });

  it('keeps a PDF file object for its side only', () => {
    const pdf = new File(['%PDF'], 'a.pdf');
    const { workspace } = handleFileLoad(base, 'left', {
      content: 'text',
      filename: 'a.pdf',
      sourceFile: pdf,
    });
    expect(workspace.pdfSources).toEqual({ left: pdf, right: null });
  });

  it('refuses a file pair while a recovery is pending', () => {
    const loaded = { content: 'a', filename: 'a.txt' };
    expect(loadFilePair({ ...base, pendingRecovery: recovery }, [loaded, loaded])).toBeNull();
    expect(loadFilePair(base, [loaded, { content: 'b', filename: 'b.txt' }])).toMatchObject({
      leftFile: { filename: 'a.txt' },
      rightFile: { filename: 'b.txt' },
    });
  });

  it('swaps the sides with their recovery halves and can be undone', () => {
    const w = { ...pair(file('a.txt', 'A'), file('b.txt', 'B')), pendingRecovery: recovery };
    const swapped = swapFiles(w);
    expect(swapped.leftFile.content).toBe('B');
    expect(swapped.pendingRecovery?.left.expected.name).toBe('b.txt');
    expect(undoInput(swapped)).toMatchObject({ leftFile: { content: 'A' }, inputUndo: null });
  });

  it('loads the sample texts, keeping what was there for undo', () => {
    const w = loadSample(pair(file('a.txt', 'mine'), file('', '')));
    expect(w.leftFile.filename).toBe('営業時間_変更前.txt');
    expect(w.rightFile.content).toContain('ご予約は電話・Webで承ります。\n');
    expect(undoInput(w).leftFile.content).toBe('mine');
  });

  it('clears one side, taking its recovery back', () => {
    const w = {
      ...pair(file('a.txt'), file('b.txt')),
      pendingRecovery: { ...recovery, left: { ...recovery.left, recovered: true } },
    };
    const cleared = clearSide(w, 'left');
    expect(cleared.leftFile).toEqual({ content: '', filename: '' });
    expect(cleared.pendingRecovery?.left.recovered).toBe(false);
    expect(cleared.inputUndo?.leftFile.filename).toBe('a.txt');
  });

  it('starts a comparison only without a problem and with nothing loading', () => {
    const ready = { ...pair(file('a.txt'), file('b.txt')), inputUndo: swapFiles(base).inputUndo };
    expect(startComparison(ready)).toMatchObject({ inputStage: 'results', inputUndo: null });
    expect(startComparison(pair(file('a.txt'), file('', '')))).toBeNull();
    expect(startComparison({ ...ready, inputLoading: { left: false, right: true } })).toBeNull();
  });

  it('starts two typed texts of 600,000 characters each', () => {
    let w = changeInputText(base, 'left', 'a'.repeat(600_000));
    w = changeInputText(w, 'right', 'b'.repeat(600_000));
    expect(startComparison(w)?.inputStage).toBe('results');
  });
});

describe('clearing a comparison', () => {
  it('offers undo for two typed texts and restores them', () => {
    let w = changeInputText(base, 'left', 'one');
    w = changeInputText(w, 'right', 'two');
    w = startComparison(w)!;
    const { workspace, notice } = clearComparison(w);
    expect(workspace.leftFile.content).toBe('');
    expect(notice?.description).toBe('左右のファイル・タブ・構造化エラーをリセットしました。');
    const restored = restoreCleared(workspace, notice!.undo!);
    expect(restored).toMatchObject({
      leftFile: { content: 'one' },
      rightFile: { content: 'two' },
      inputStage: 'results',
    });
  });

  it('offers no undo when a side was held by the native engine or a media URL', () => {
    expect(clearComparison(pair(nativeFile, nativeFile)).notice).toEqual({
      description: 'Vantorのファイルハンドルを解放しました。再度選択すると比較できます。',
      undo: null,
    });
    expect(clearComparison(pair(file('a.mp3', 'blob:x'), file('', ''))).notice?.undo).toBeNull();
  });

  it('says nothing when there was nothing to clear', () => {
    expect(clearComparison({ ...base, ignoreWhitespace: true }).notice).toBeNull();
  });
});

describe('modes and going back', () => {
  it('labels the back control by where it leads', () => {
    expect(backLabel(pair(file('a.txt'), file('b.txt')))).toBe('編集に戻る');
    expect(backLabel(pair(file('a.pdf'), file('b.pdf')))).toBe('入力へ戻る');
    expect(backLabel({ ...pair(file('a.txt'), file('b.txt')), cameFromFolder: true })).toBe(
      'フォルダ一覧へ',
    );
  });

  it('goes back to the folder view, or to editing with focus in the first text area', () => {
    const fromFolder = {
      ...pair(file('a.txt'), file('b.txt')),
      cameFromFolder: true,
      inputStage: 'results' as const,
    };
    expect(goBack(fromFolder)).toMatchObject({
      target: 'folder',
      workspace: { mainTab: 'folder', cameFromFolder: false, folderEverOpened: true },
    });
    const merge = {
      ...pair(file('a.txt'), file('b.txt')),
      mainTab: 'merge' as const,
      inputStage: 'results' as const,
    };
    expect(goBack(merge)).toMatchObject({
      target: 'input',
      focusTextArea: true,
      workspace: { mainTab: 'diff', inputStage: 'editing' },
    });
  });

  it('lets merge be toggled only for shown text results outside the native engine', () => {
    const shown = { ...pair(file('a.txt'), file('b.txt')), inputStage: 'results' as const };
    expect(canToggleMerge(shown)).toBe(true);
    expect(canToggleMerge({ ...shown, inputStage: 'editing' })).toBe(false);
    expect(canToggleMerge({ ...shown, leftFile: file('a.png') })).toBe(false);
    expect(canToggleMerge({ ...shown, rightFile: nativeFile })).toBe(false);
    expect(
      canToggleMerge({ ...shown, rightFile: file('', ''), leftFile: file('x.patch', PATCH) }),
    ).toBe(false);
  });
});
