// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { PatchView } from './PatchView';

beforeAll(() => {
  HTMLCanvasElement.prototype.getContext = (() =>
    null) as typeof HTMLCanvasElement.prototype.getContext;
});
afterEach(cleanup);

describe('a file the patch carries no lines for', () => {
  it('is said for what changed, never shown as two equal files', () => {
    const patch = [
      'diff --git a/run.sh b/run.sh',
      'old mode 100644',
      'new mode 100755',
      'diff --git a/one.txt b/one.txt',
      '--- a/one.txt',
      '+++ b/one.txt',
      '@@ -1 +1 @@',
      '-a',
      '+b',
      '',
    ].join('\n');
    render(<PatchView text={patch} title={null} />);
    expect(screen.getByText('ファイルモードが 100644 から 100755 に変わりました。')).toBeTruthy();
    expect(screen.queryByText(/完全一致/)).toBeNull();
    fireEvent.click(screen.getByTitle('変更: one.txt'));
    expect(screen.queryByText(/ファイルモードが/)).toBeNull();
  });
});
