// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createResultsStore } from '../../workspace/model/resultsStore';
import { PatchView } from './PatchView';

beforeAll(() => {
  HTMLCanvasElement.prototype.getContext = (() =>
    null) as typeof HTMLCanvasElement.prototype.getContext;
});
afterEach(cleanup);

const patch = [
  'diff --git a/one.txt b/one.txt',
  '--- a/one.txt',
  '+++ b/one.txt',
  '@@ -1,2 +1,2 @@',
  '-alpha',
  '+ALPHA',
  ' beta',
  'diff --git a/logo.png b/logo.png',
  'Binary files a/logo.png and b/logo.png differ',
  'diff --git a/two.txt b/two.txt',
  'new file mode 100644',
  '--- /dev/null',
  '+++ b/two.txt',
  '@@ -0,0 +1 @@',
  '+gamma',
  '',
].join('\n');

describe('PatchView', () => {
  it('lists the files with their statuses and shows the first file at first', () => {
    render(<PatchView text={patch} title={null} />);
    expect(screen.getByText('貼り付けたパッチ')).toBeTruthy();
    expect(screen.getByText('3 ファイル')).toBeTruthy();
    expect(screen.getByTitle('変更: one.txt')).toBeTruthy();
    expect(screen.getByTitle('バイナリ: logo.png').textContent).toContain('bin');
    expect(screen.getByTitle('追加: two.txt').textContent).toContain('+1');
    expect(screen.getAllByText('ALPHA').length).toBeGreaterThan(0);
  });

  it('shows a binary file as such and another file when it is chosen', () => {
    render(<PatchView text={patch} title="change.patch" />);
    expect(screen.getByText('change.patch')).toBeTruthy();
    fireEvent.click(screen.getByTitle('バイナリ: logo.png'));
    expect(screen.getByText('logo.png はバイナリファイルです。')).toBeTruthy();
    fireEvent.click(screen.getByTitle('追加: two.txt'));
    expect(screen.getAllByText('gamma').length).toBeGreaterThan(0);
  });

  it('tells where a patch cannot be read', () => {
    render(<PatchView text={'--- a/f\n@@ -1 +1 @@\n-a\n+b\n'} title={null} />);
    expect(screen.getByRole('alert').textContent).toContain('1 行目:');
    expect(screen.getByText('パッチを読み取れませんでした')).toBeTruthy();
  });

  it('says so when a patch holds no readable difference', () => {
    render(<PatchView text={'nothing here\n'} title={null} />);
    expect(screen.getByText('パッチに読み取れる差分がありませんでした。')).toBeTruthy();
  });

  it('publishes files with their hunks and a summary, and a hunk chosen there selects its file', async () => {
    const store = createResultsStore();
    render(<PatchView text={patch} title={null} results={store} />);
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
    const outline = store.get('outline')!.value;
    expect(outline.unit).toBe('ファイル・差分');
    const nodes = outline.nodes!;
    expect(nodes.map((n) => [n.label, n.status])).toEqual([
      ['one.txt', 'modified'],
      ['logo.png', 'modified'],
      ['two.txt', 'added'],
    ]);
    expect(nodes[1]).toMatchObject({
      availability: 'unchecked',
      detail: 'パッチに本文がないため未検査',
    });
    expect(nodes[0]).toMatchObject({ availability: 'partial', detail: 'パッチに含まれる行を比較' });
    expect(store.get('summary')!.value).toEqual({
      added: 2,
      removed: 1,
      modified: 0,
      unit: '行 · 3 ファイル',
    });
    const hunk = nodes[2]!.children![0]!;
    act(() => store.goToItem(hunk.id));
    expect(screen.getAllByText('gamma').length).toBeGreaterThan(0);
    expect(store.get('outline')!.value.activeId).toBe(hunk.id);
  });
});
