// @vitest-environment jsdom
import { createElement } from 'react';
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { SideEncoding } from './nativeCommands';
import {
  encodingLabelText,
  encodingOnlyBannerText,
  INVALID_BYTE_COLOR,
  invalidBytesBannerText,
  invalidByteMarks,
  withInvalidByteMarks,
} from './nativeEncoding';
import { PagedRow, type RowLook } from '../text/presentation/PagedRows';
import { row, summary } from './testing/fakeEngine';

const side = (change: Partial<SideEncoding> = {}): SideEncoding => ({
  encoding: 'utf-8',
  label: 'UTF-8',
  source: 'valid-utf8',
  bom: false,
  exact: true,
  ...change,
});
const sjis = side({ encoding: 'shift_jis', label: 'Shift_JIS', source: 'heuristic' });
const bytes = side({ encoding: 'bytes', label: 'バイト列', source: 'fallback', exact: false });

describe('what the large-text view says about encodings', () => {
  it('names each side’s encoding, with a leading mark', () => {
    expect(encodingLabelText(summary({ leftEncoding: sjis, rightEncoding: side() }))).toBe(
      '左: Shift_JIS / 右: UTF-8',
    );
    expect(
      encodingLabelText(summary({ leftEncoding: side({ bom: true }), rightEncoding: side() })),
    ).toBe('左: UTF-8（BOM 付き） / 右: UTF-8');
    expect(
      encodingLabelText(
        summary({
          leftEncoding: side({ encoding: 'utf-16le', label: 'UTF-16 LE', bom: true }),
          rightEncoding: side(),
        }),
      ),
    ).toBe('左: UTF-16 LE / 右: UTF-8');
    expect(encodingLabelText(summary())).toBeNull();
  });

  it('says clearly when a side is valid in none of the encodings, or has bad bytes in its own', () => {
    expect(invalidBytesBannerText(summary({ leftEncoding: side(), rightEncoding: side() }))).toBe(
      null,
    );
    expect(invalidBytesBannerText(summary({ leftEncoding: bytes, rightEncoding: side() }))).toBe(
      '左は UTF-8・UTF-16・Shift_JIS・EUC-JP のどれとしても正しく読めません。読めないバイトは \\xNN の形で表示しています。',
    );
    expect(
      invalidBytesBannerText(
        summary({ leftEncoding: side(), rightEncoding: { ...sjis, exact: false } }),
      ),
    ).toBe(
      '右には Shift_JIS として正しくないバイトがあります。そのバイトは \\xNN の形で表示しています。',
    );
  });

  it('says when equal rows come from files in different encodings', () => {
    const same = { changeCount: 0, splitChangeBuckets: [], unifiedChangeBuckets: [] };
    expect(
      encodingOnlyBannerText(
        summary({
          ...same,
          leftEncoding: side({ encoding: 'utf-16le', label: 'UTF-16 LE' }),
          rightEncoding: side(),
        }),
      ),
    ).toBe('行の内容は同じですが、エンコーディングが異なります（左: UTF-16 LE / 右: UTF-8）');
    expect(
      encodingOnlyBannerText(
        summary({
          ...same,
          leftEncoding: side({ bom: true, source: 'bom' }),
          rightEncoding: side(),
        }),
      ),
    ).toBe('行の内容は同じですが、BOM の有無が異なります（左: UTF-8（BOM 付き） / 右: UTF-8）');
    expect(
      encodingOnlyBannerText(summary({ ...same, leftEncoding: side(), rightEncoding: side() })),
    ).toBeNull();
    expect(
      encodingOnlyBannerText(summary({ leftEncoding: sjis, rightEncoding: side() })),
    ).toBeNull();
  });

  it('lays the stand-ins over the syntax colours without overlapping them', () => {
    const marks = withInvalidByteMarks(
      [
        { start: 0, end: 6, color: 'red' },
        { start: 6, end: 10, color: 'blue' },
      ],
      [[3, 7]],
    );
    expect(marks).toEqual([
      { start: 0, end: 3, color: 'red' },
      { start: 3, end: 7, color: INVALID_BYTE_COLOR, fontStyle: 6 },
      { start: 7, end: 10, color: 'blue' },
    ]);
    expect(withInvalidByteMarks(null, undefined)).toBeNull();
  });

  it('draws a stand-in in its own style, apart from the same text typed in a line', () => {
    const look: RowLook = {
      showInlineDiff: true,
      showWhitespace: false,
      languages: { left: null, right: null },
      syntaxVersion: 0,
      query: '',
      caseSensitive: false,
      activeHit: null,
      activeChange: null,
      marks: invalidByteMarks,
    };
    const drawn = row(0, {
      type: 'modified',
      displayType: 'modified',
      leftContent: 'caf\\xE9 \\xE9',
      leftInvalid: [[3, 7]],
      rightContent: 'caf\\xE8',
      rightInvalid: [[3, 7]],
    });
    render(createElement(PagedRow, { position: 0, row: drawn, pane: 'left', look }));
    const styled = [...document.querySelectorAll<HTMLElement>('span[style]')].filter((el) =>
      el.style.color.includes('--kv-native-invalid-byte'),
    );
    // The inline mark may cut the stand-in in two; the typed text stays plain.
    expect(styled.map((el) => el.textContent).join('')).toBe('\\xE9');
    expect(document.body.textContent).toContain('caf\\xE9 \\xE9');
  });
});
