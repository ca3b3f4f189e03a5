// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { encodeSharePayload, shareLink, utf8Length } from '../share/shareCodec';
import { ShareTab } from './ShareTab';

/** Letters that barely compress, so that the link's size follows the text's. */
function noise(length: number, seed: number): string {
  let s = seed;
  let out = '';
  for (let i = 0; i < length; i += 1) {
    s = (s * 48271) % 2147483647;
    out += String.fromCharCode(97 + (s % 26));
  }
  return out;
}

const pair = (left: string, right: string): ComparisonWorkspace => ({
  ...createDefaultWorkspace(),
  inputStage: 'results',
  leftFile: { content: left, filename: 'a.txt' },
  rightFile: { content: right, filename: 'b.txt' },
});

function linkBytes(w: ComparisonWorkspace): number {
  const value = encodeSharePayload({
    leftFilename: w.leftFile.filename,
    rightFilename: w.rightFile.filename,
    leftContent: w.leftFile.content,
    rightContent: w.rightFile.content,
  })!;
  return utf8Length(shareLink(window.location, value));
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function shown(workspace: ComparisonWorkspace) {
  vi.useFakeTimers();
  render(<ShareTab workspace={workspace} />);
  expect(screen.getByText('URL を生成中…')).toBeTruthy();
  await act(async () => vi.runAllTimersAsync());
}

describe('the share tab', () => {
  it('offers a link of about 3,000 bytes for copying, without a QR code', async () => {
    let n = 500;
    let w = pair(noise(n, 1), noise(n, 2));
    while (linkBytes(w) < 3000) w = pair(noise((n += 10), 1), noise(n, 2));
    expect(linkBytes(w)).toBeLessThan(3100);
    await shown(w);
    expect(screen.getByText('コピー')).toBeTruthy();
    expect(document.querySelector('canvas')).toBeNull();
    expect(screen.getByText(/QR コードは 2.9 KB までの URL に対応します。/u)).toBeTruthy();
  });

  it('says the pair is too large rather than offering a link that would not open', async () => {
    await shown(pair('x'.repeat(300_000), 'y'.repeat(300_000)));
    expect(screen.getByText('ファイルが大きすぎます')).toBeTruthy();
    expect(screen.queryByText('コピー')).toBeNull();
  });

  it('explains why a folder comparison has no link', () => {
    render(<ShareTab workspace={{ ...pair('', ''), mainTab: 'folder' }} />);
    expect(
      screen.getByText('一覧からファイルを開くと、そのファイルの比較を URL で共有できます。'),
    ).toBeTruthy();
  });
});
