import { describe, expect, it } from 'vitest';
import { createDefaultWorkspace } from '../model/comparisonWorkspace';
import { changeInputText } from './inputActions';
import { previewEligibility, previewHeaderText } from './livePreview';

const typed = (left: string, right: string) =>
  changeInputText(changeInputText(createDefaultWorkspace(), 'left', left), 'right', right);

describe('the live preview', () => {
  it('is live for two typed texts of at most 1,000,000 characters together', () => {
    expect(previewEligibility(typed('a', 'b'))).toEqual({
      kind: 'live',
      leftText: 'a',
      rightText: 'b',
    });
    expect(previewEligibility(typed('a'.repeat(500_000), 'b'.repeat(500_000))).kind).toBe('live');
  });

  it('gives two texts of 600,000 characters each no live diff but points to the button', () => {
    expect(previewEligibility(typed('a'.repeat(600_000), 'b'.repeat(600_000)))).toEqual({
      kind: 'too-large',
      message: '1,200,000 文字は「比較する」で比較します',
    });
  });

  it('is not shown while a side is missing, loading, or not an editable text', () => {
    expect(previewEligibility(changeInputText(createDefaultWorkspace(), 'left', 'a')).kind).toBe(
      'none',
    );
    const loading = { ...typed('a', 'b'), inputLoading: { left: true, right: false } };
    expect(previewEligibility(loading).kind).toBe('none');
    const csv = { ...typed('a', 'b'), leftFile: { content: 'a,b', filename: 'x.csv' } };
    expect(previewEligibility(csv).kind).toBe('none');
  });

  it.each([
    ['waiting', null, '入力が止まると更新します'],
    ['computing', null, '計算しています…'],
    ['failed', null, '計算に失敗しました'],
    ['done', { added: 0, removed: 0, modified: 0 }, '差分なし'],
    ['done', { added: 2, removed: 1, modified: 3 }, '+2 −1 ~3'],
  ] as const)('reads %s as the header', (phase, counts, text) => {
    expect(previewHeaderText(phase, counts)).toBe(text);
  });
});
