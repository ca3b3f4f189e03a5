// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { threeWayMerge } from './threeWayMerge';
import { ThreeWayMergeView } from './ThreeWayMergeView';
import { TwoWayMergeView } from './TwoWayMergeView';

afterEach(cleanup);

const notices = () => ({ success: vi.fn(), error: vi.fn() });
const editorText = () => (screen.getByRole('textbox') as HTMLTextAreaElement).value;

function openEditor() {
  fireEvent.click(screen.getByTitle('結果を編集'));
}

describe('two-way merge view', () => {
  const rows = diffTextPlain('a\nb\nc\n', 'a\nB\nc\nd\n', false).lines;

  it('starts every block at the right and follows a block choice', () => {
    render(<TwoWayMergeView rows={rows} leftName="l.txt" rightName="r.txt" notices={notices()} />);
    expect(screen.getByText('2 ブロック')).toBeTruthy();
    openEditor();
    expect(editorText()).toBe('a\nB\nc\nd');
    fireEvent.click(screen.getByTitle('ブロック 1 で 左 を採用'));
    expect(editorText()).toBe('a\nb\nc\nd');
    fireEvent.click(screen.getByText('すべて両方採用'));
    expect(editorText()).toBe('a\nb\nB\nc\nd');
  });

  it('asks before a choice replaces a hand edit, and keeps the edit when told to', () => {
    render(<TwoWayMergeView rows={rows} leftName="l.txt" rightName="r.txt" notices={notices()} />);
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
    render(<TwoWayMergeView rows={rows} leftName="l.txt" rightName="r.txt" notices={said} />);
    openEditor();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'mine' } });
    fireEvent.click(screen.getByText('自動マージにリセット'));
    expect(editorText()).toBe('a\nB\nc\nd');
    expect(said.success).toHaveBeenCalledWith('自動マージ結果にリセットしました');
  });

  it('lists the patch download as disabled with its reason', () => {
    render(<TwoWayMergeView rows={rows} leftName="l" rightName="r" notices={notices()} />);
    fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
    const item = screen.getByText('.patch をダウンロード').closest('button')!;
    expect(item.disabled).toBe(true);
    expect(item.textContent).toContain('現状はマージ結果の patch 生成は未対応');
  });
});

describe('three-way merge view', () => {
  it('shows the conflict with its versions and enables the output once it is resolved', () => {
    const result = threeWayMerge('a\nb\nc\n', 'a\nX\nc\n', 'a\nY\nc\n');
    render(
      <ThreeWayMergeView
        result={result}
        baseName="base.txt"
        leftName="l.txt"
        rightName=""
        notices={notices()}
      />,
    );
    expect(screen.getByText('未解決 1 / 1')).toBeTruthy();
    expect(screen.getByText('元 2 行目')).toBeTruthy();
    expect(screen.getByText('共通祖先 (base.txt)')).toBeTruthy();
    expect(screen.getByText('右 (right)')).toBeTruthy();
    fireEvent.click(screen.getByTitle('マージ結果をコピーまたはダウンロード'));
    const download = screen.getByText('.txt をダウンロード').closest('button')!;
    expect(download.disabled).toBe(true);
    expect(download.textContent).toContain('未解決のコンフリクトが 1 件あります');
    fireEvent.click(screen.getByTitle('コンフリクト 1 で 両方 を採用'));
    expect(screen.getByText('両方を採用')).toBeTruthy();
    expect(screen.getByText('未解決 0 / 1')).toBeTruthy();
    openEditor();
    expect(editorText()).toBe('a\nX\nY\nc\n');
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
      />,
    );
    expect(screen.getByText('コンフリクトはありません。')).toBeTruthy();
    expect(screen.getByText('2 件の変更を共通祖先から自動で解決しました。')).toBeTruthy();
    expect(screen.getByText('自動解決 2')).toBeTruthy();
  });
});
