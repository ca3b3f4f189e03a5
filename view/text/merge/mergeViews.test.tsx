// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { threeWayMerge } from './threeWayMerge';
import { ThreeWayMergeView, versionLines } from './ThreeWayMergeView';
import { TwoWayMergeView } from './TwoWayMergeView';

afterEach(cleanup);

const notices = (answer = true) => ({
  success: vi.fn(),
  error: vi.fn(),
  confirm: vi.fn(() => Promise.resolve(answer)),
});
const cancelSave = () => vi.fn(() => Promise.resolve({ kind: 'cancelled' as const }));
const editorText = () => (screen.getByRole('textbox') as HTMLTextAreaElement).value;

function openEditor() {
  fireEvent.click(screen.getByTitle('結果を編集'));
}

describe('two-way merge view', () => {
  const rows = diffTextPlain('a\nb\nc\n', 'a\nB\nc\nd\n', false).lines;

  it('starts every block at the right and follows a block choice', () => {
    render(
      <TwoWayMergeView
        rows={rows}
        leftName="l.txt"
        rightName="r.txt"
        notices={notices()}
        save={cancelSave()}
      />,
    );
    expect(screen.getByText('2 ブロック')).toBeTruthy();
    openEditor();
    expect(editorText()).toBe('a\nB\nc\nd');
    fireEvent.click(screen.getByTitle('ブロック 1 で 左 を採用'));
    expect(editorText()).toBe('a\nb\nc\nd');
    fireEvent.click(screen.getByText('すべて両方採用'));
    expect(editorText()).toBe('a\nb\nB\nc\nd');
  });

  it('asks before a choice replaces a hand edit, and keeps the edit when told to', () => {
    render(
      <TwoWayMergeView
        rows={rows}
        leftName="l.txt"
        rightName="r.txt"
        notices={notices()}
        save={cancelSave()}
      />,
    );
    openEditor();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'mine' } });
    expect(screen.getByText('マージ結果 ✎')).toBeTruthy();
    fireEvent.click(screen.getByTitle('ブロック 1 で 左 を採用'));
    const dialog = screen.getByRole('alertdialog', { hidden: true });
    expect(within(dialog).getByText('手動編集した内容を破棄しますか？')).toBeTruthy();
    fireEvent.click(within(dialog).getByText('編集内容を保持'));
    expect(editorText()).toBe('mine');
    fireEvent.click(screen.getByTitle('ブロック 1 で 左 を採用'));
    fireEvent.click(screen.getByText('破棄して採用元を変更'));
    expect(editorText()).toBe('a\nb\nc\nd');
    expect(screen.queryByText('マージ結果 ✎')).toBeNull();
  });

  it('resets to the automatic result and says so', () => {
    const said = notices();
    render(
      <TwoWayMergeView
        rows={rows}
        leftName="l.txt"
        rightName="r.txt"
        notices={said}
        save={cancelSave()}
      />,
    );
    openEditor();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'mine' } });
    fireEvent.click(screen.getByText('自動マージにリセット'));
    expect(editorText()).toBe('a\nB\nc\nd');
    expect(said.success).toHaveBeenCalledWith('自動マージ結果にリセットしました');
  });

  it('lists the patch download as disabled with its reason', () => {
    render(
      <TwoWayMergeView
        rows={rows}
        leftName="l"
        rightName="r"
        notices={notices()}
        save={cancelSave()}
      />,
    );
    fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
    const item = screen.getByText('.patch をダウンロード').closest('button')!;
    expect(item.disabled).toBe(true);
    expect(item.textContent).toContain('現状はマージ結果の patch 生成は未対応');
  });
});

describe('three-way merge view', () => {
  it('shows the conflict with its versions, and its block in the result until it is resolved', () => {
    const result = threeWayMerge('a\nb\nc\n', 'a\nX\nc\n', 'a\nY\nc\n');
    render(
      <ThreeWayMergeView
        result={result}
        baseName="base.txt"
        leftName="l.txt"
        rightName=""
        notices={notices()}
        save={cancelSave()}
      />,
    );
    expect(screen.getByText('未解決 1 / 1')).toBeTruthy();
    expect(screen.getByText('元 2 行目')).toBeTruthy();
    expect(screen.getByText('共通祖先 (base.txt)')).toBeTruthy();
    expect(screen.getByText('右 (right)')).toBeTruthy();
    const marked = [...document.querySelectorAll('.kv-merge-result .kv-merge-line--conflict')];
    expect(marked.map((line) => line.querySelector('.kv-merge-line-text')!.textContent)).toEqual([
      '<<<<<<< 左',
      'X',
      '||||||| 共通祖先',
      'b',
      '=======',
      'Y',
      '>>>>>>> 右',
    ]);
    fireEvent.click(screen.getByTitle('コンフリクト 1 で 両方 を採用'));
    expect(screen.getByText('両方を採用')).toBeTruthy();
    expect(screen.getByText('未解決 0 / 1')).toBeTruthy();
    expect(document.querySelector('.kv-merge-line--conflict')).toBeNull();
    openEditor();
    expect(editorText()).toBe('a\nX\nY\nc\n');
  });

  it.each([
    [false, 0],
    [true, 1],
  ])(
    'asks before saving with open conflicts (agreed: %s) and says nothing after a cancelled dialog',
    async (agreed, saves) => {
      const said = notices(agreed);
      const save = cancelSave();
      const result = threeWayMerge('a\r\nb\r\nc\r\n', 'a\r\nX\r\nc\r\n', 'a\r\nY\r\nc\r\n');
      render(
        <ThreeWayMergeView
          result={result}
          baseName="b"
          leftName="l"
          rightName="r"
          notices={said}
          save={save}
        />,
      );
      fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
      const download = screen.getByText('.txt をダウンロード').closest('button')!;
      expect(download.disabled).toBe(false);
      fireEvent.click(download);
      await vi.waitFor(() =>
        expect(said.confirm).toHaveBeenCalledWith(
          '未解決のコンフリクトが 1 件あります。マーカーを含めたまま保存しますか？',
        ),
      );
      await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(saves));
      if (saves > 0) {
        expect(save).toHaveBeenCalledWith(
          'merged_result.txt',
          'a\r\n<<<<<<< 左\r\nX\r\n||||||| 共通祖先\r\nb\r\n=======\r\nY\r\n>>>>>>> 右\r\nc\r\n',
          'text/plain;charset=utf-8',
        );
      }
      expect(said.success).not.toHaveBeenCalled();
      expect(said.error).not.toHaveBeenCalled();
    },
  );

  it('says the result was saved only once the host wrote it, and why it failed otherwise', async () => {
    const said = notices();
    const result = threeWayMerge('a\nb\nc\n', 'a\nB\nc\n', 'a\nb\nC\n');
    let finish: (value: { kind: 'saved'; path: string }) => void = () => {};
    const save = vi.fn(() => new Promise<{ kind: 'saved'; path: string }>((r) => (finish = r)));
    render(
      <ThreeWayMergeView
        result={result}
        baseName="b"
        leftName="l"
        rightName="r"
        notices={said}
        save={save}
      />,
    );
    fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
    fireEvent.click(screen.getByText('.txt をダウンロード'));
    await vi.waitFor(() => expect(save).toHaveBeenCalled());
    expect(said.confirm).not.toHaveBeenCalled();
    expect(said.success).not.toHaveBeenCalled();
    finish({ kind: 'saved', path: '/tmp/merged_result.txt' });
    await vi.waitFor(() =>
      expect(said.success).toHaveBeenCalledWith('マージ結果をダウンロードしました', {
        description: '/tmp/merged_result.txt',
      }),
    );
    const failing = vi.fn(() => Promise.reject(new Error('/ro/x に保存できませんでした。')));
    cleanup();
    render(
      <ThreeWayMergeView
        result={result}
        baseName="b"
        leftName="l"
        rightName="r"
        notices={said}
        save={failing}
      />,
    );
    fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
    fireEvent.click(screen.getByText('.txt をダウンロード'));
    await vi.waitFor(() =>
      expect(said.error).toHaveBeenCalledWith('マージ結果を保存できませんでした', {
        description: '/ro/x に保存できませんでした。',
      }),
    );
  });

  it('leads from a conflict block in the result to its card, without opening the editor', () => {
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
    const result = threeWayMerge('a\nb\nc\nd\n', 'a\nX\nc\nD1\n', 'a\nY\nc\nD2\n');
    render(
      <ThreeWayMergeView
        result={result}
        baseName="b"
        leftName="l"
        rightName="r"
        notices={notices()}
        save={cancelSave()}
      />,
    );
    const second = [...document.querySelectorAll('.kv-merge-result .kv-merge-line--conflict')].find(
      (line) => line.textContent?.includes('D2'),
    )!;
    fireEvent.click(second);
    expect(scrolled.map((element) => element.getAttribute('aria-label'))).toEqual([
      'コンフリクト 2',
    ]);
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('keeps CR LF through a hand edit of a CR LF result', async () => {
    const result = threeWayMerge('a\r\nb\r\n', 'a\r\nB\r\n', 'a\r\nb\r\n');
    const save = cancelSave();
    render(
      <ThreeWayMergeView
        result={result}
        baseName="b"
        leftName="l"
        rightName="r"
        notices={notices()}
        save={save}
      />,
    );
    openEditor();
    // A text area gives its value back with LF breaks only.
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'a\nB\nmore\n' } });
    fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
    fireEvent.click(screen.getByText('.txt をダウンロード'));
    await vi.waitFor(() =>
      expect(save).toHaveBeenCalledWith(
        'merged_result.txt',
        'a\r\nB\r\nmore\r\n',
        'text/plain;charset=utf-8',
      ),
    );
  });

  it('keeps a hand edit when a choice changes, until it is rebuilt', () => {
    const result = threeWayMerge('a\nb\nc\n', 'a\nX\nc\n', 'a\nY\nc\n');
    render(
      <ThreeWayMergeView
        result={result}
        baseName=""
        leftName=""
        rightName=""
        notices={notices()}
        save={cancelSave()}
      />,
    );
    expect(screen.getByText('共通祖先: (名称未設定)')).toBeTruthy();
    openEditor();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'mine' } });
    fireEvent.click(screen.getByTitle('コンフリクト 1 で 左 を採用'));
    expect(editorText()).toBe('mine');
    fireEvent.click(screen.getByText('手編集を破棄'));
    expect(editorText()).toBe('a\nX\nc\n');
  });

  it('says how many changes were taken when nothing conflicts', () => {
    const result = threeWayMerge('a\nb\nc\n', 'a\nB\nc\n', 'a\nb\nC\n');
    render(
      <ThreeWayMergeView
        result={result}
        baseName="b"
        leftName="l"
        rightName="r"
        notices={notices()}
        save={cancelSave()}
      />,
    );
    expect(screen.getByText('コンフリクトはありません。')).toBeTruthy();
    expect(screen.getByText('2 件の変更を共通祖先から自動で解決しました。')).toBeTruthy();
    expect(screen.getByText('自動解決 2')).toBeTruthy();
  });
});

describe('the three versions beside a three-way merge', () => {
  it('lists each version whole, numbered in itself, with its changed lines marked', () => {
    const result = threeWayMerge('a\nb\nc\n', 'a\nB\nc\nd\n', 'a\nb\nc\n');
    const tones = (version: 'base' | 'left' | 'right') =>
      versionLines(result, version).map(
        (l) => `${l.lineNo}${l.tone === 'changed' ? '*' : ''}:${l.text}`,
      );
    expect(tones('left')).toEqual(['1:a', '2*:B', '3:c', '4*:d']);
    expect(tones('base')).toEqual(['1:a', '2*:b', '3:c']);
    expect(tones('right')).toEqual(['1:a', '2:b', '3:c']);
  });
});
