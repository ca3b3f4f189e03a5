import { describe, expect, it } from 'vitest';
import { classifyFailureMessage } from './classifyFailure';

describe('classifyFailureMessage', () => {
  it.each([
    ['ファイルを開けません', 'permission', false],
    ['Permission DENIED', 'permission', false],
    ['比較の安全上限を超えました', 'resourceLimit', false],
    ['File too large', 'resourceLimit', false],
    ['Out Of Memory', 'resourceLimit', false],
    ['データが破損しています', 'corrupt', false],
    ['invalid UTF-8 sequence', 'corrupt', false],
    ['utf8 decode failed', 'corrupt', false],
    ['バイナリファイルはテキスト比較できません', 'unsupported', false],
    ['Unsupported format', 'unsupported', false],
    ['ソースのハンドルが無効です', 'input', false],
    ['Source file was not found', 'input', false],
    ['ネットワークに接続できません', 'network', true],
    ['Connection reset', 'network', true],
    ['他の比較が同時に実行されています', 'engine', true],
    ['Timed out waiting for worker', 'engine', true],
    ['engine is BUSY', 'engine', true],
    ['想定外の状態です', 'engine', false],
    ['', 'engine', false],
  ] as const)('classifies %j as %s', (text, category, retryable) => {
    expect(classifyFailureMessage(text)).toEqual({ category, retryable });
  });

  it('lets the first matching row win', () => {
    // Both a permission and a network word: the permission row comes first.
    expect(classifyFailureMessage('network permission denied').category).toBe('permission');
    // "上限" is checked before "入力".
    expect(classifyFailureMessage('入力の上限を超えました').category).toBe('resourceLimit');
  });

  it('needs "not found" after "source" for the input row', () => {
    expect(classifyFailureMessage('not found: source').category).toBe('engine');
  });
});
