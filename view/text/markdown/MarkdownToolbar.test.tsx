// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MarkdownToolbar } from './MarkdownToolbar';

afterEach(cleanup);

describe('Markdown toolbar', () => {
  it('offers the diagram switch only where something is rendered, with the hint of the mode', () => {
    const onMode = vi.fn();
    const { rerender } = render(
      <MarkdownToolbar
        mode="source"
        onModeChange={onMode}
        mermaid={false}
        onMermaidChange={() => {}}
      />,
    );
    expect(screen.queryByText('Mermaid を有効化')).toBeNull();
    expect(screen.getByText('見出しや記法の変更を、生テキスト差分として追えます。')).toBeTruthy();
    expect(
      screen.getByTitle('生 HTML を無効化、外部画像をブロック、mermaid は手動で有効化').textContent,
    ).toBe('安全表示');
    fireEvent.click(screen.getByTitle('Markdown を描画した見た目を左右で比較'));
    expect(onMode).toHaveBeenCalledWith('rendered');
    rerender(
      <MarkdownToolbar
        mode="split"
        onModeChange={onMode}
        mermaid={false}
        onMermaidChange={() => {}}
      />,
    );
    expect(screen.getByTitle('Mermaid を有効化（外部 chunk を読み込み）')).toBeTruthy();
    expect(screen.getByText('見た目とソースを行き来せずに、その場で確認できます。')).toBeTruthy();
  });
});
