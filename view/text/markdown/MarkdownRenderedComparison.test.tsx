// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { MarkdownRenderedComparison, proportionalTop } from './MarkdownRenderedComparison';

afterEach(cleanup);

describe('rendered Markdown comparison', () => {
  it('shows the loading text, then both documents, and the empty text for a blank side', async () => {
    render(
      <MarkdownRenderedComparison
        leftText={'# 見出し\n\n本文'}
        rightText={'  \n'}
        leftName="a.md"
        rightName="b.md"
        mermaid={false}
      />,
    );
    expect(screen.getByText('レンダリング表示を読み込み中…')).toBeTruthy();
    expect(await screen.findByText('見出し')).toBeTruthy();
    expect(screen.getByText('この Markdown は空です。')).toBeTruthy();
    expect(screen.getByLabelText('右: b.md')).toBeTruthy();
  });

  it('follows the other pane by the proportion of its range', () => {
    expect(
      proportionalTop(
        { scrollTop: 50, scrollHeight: 300, clientHeight: 200 },
        { scrollHeight: 1200, clientHeight: 200 },
      ),
    ).toBe(500);
    expect(
      proportionalTop(
        { scrollTop: 0, scrollHeight: 100, clientHeight: 100 },
        { scrollHeight: 500, clientHeight: 100 },
      ),
    ).toBe(0);
  });
});
