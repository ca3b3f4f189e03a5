// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup } from '@testing-library/react';
import { createResultsStore } from '../model/resultsStore';
import type { ImageComparison } from '../../documents/image/imageCompare';
import {
  ImageComparisonView,
  IMAGE_MODES,
  sliderKeyValue,
  type ImageComparisonState,
} from '../../documents/image/ImageComparisonView';

afterEach(cleanup);

const result: ImageComparison = {
  diffDataUrl: 'data:image/png;base64,DIFF',
  mismatchedPixels: 3,
  totalPixels: 100,
  percentDifference: 3,
  width: 10,
  height: 10,
  sizesMatch: true,
  leftSize: { width: 10, height: 10 },
  rightSize: { width: 10, height: 10 },
};

const view = (comparison: ImageComparisonState = { result, error: null, pending: false }) => {
  const results = createResultsStore();
  const utils = render(
    <ImageComparisonView
      leftUrl="data:image/png;base64,L"
      rightUrl="data:image/png;base64,R"
      leftName="a.png"
      rightName="b.png"
      comparison={comparison}
      results={results}
    />,
  );
  return { ...utils, results };
};

describe('ImageComparisonView', () => {
  it('offers the four modes with their tooltips, highlight first, and publishes its result', () => {
    const { results } = view();
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((b) => [b.textContent, b.title])).toEqual(
      IMAGE_MODES.map((m) => [m.label, m.tooltip]),
    );
    expect(buttons[0]!.getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByAltText('差分画像').getAttribute('src')).toBe(result.diffDataUrl);
    expect(screen.getByAltText('a.png（変更前）')).toBeTruthy();
    expect(screen.getByTestId('image-statistics').textContent).toBe('10×10px • 3.00% 差分 (3 px)');
    expect(results.get('summary')?.value).toMatchObject({ modified: 3, unit: 'px' });
    expect(results.get('outline')?.value).toMatchObject({
      unit: '画像',
      nodes: [{ id: 'image', label: 'a.png ↔ b.png', status: 'modified' }],
    });
  });

  it('says it is comparing while pending, and shows a failure instead of the images', () => {
    view({ result: null, error: null, pending: true });
    expect(screen.getByRole('status').textContent).toBe('ピクセル比較中…');
    cleanup();
    const { results } = view({
      result: null,
      error: '画像の読み込みに失敗しました',
      pending: false,
    });
    expect(screen.getByRole('alert').textContent).toBe('画像の読み込みに失敗しました');
    expect(screen.getByTestId('image-statistics').textContent).toBe('');
    expect(results.get('outline')?.value.nodes?.[0]).toMatchObject({ availability: 'failed' });
  });

  it('moves the slider by pointer and keys, clamped to 0 … 100', () => {
    view();
    fireEvent.click(screen.getByText('スライダー'));
    const handle = screen.getByRole('slider', { name: '左右画像の表示位置' });
    expect(handle.getAttribute('aria-valuetext')).toBe('50%');
    act(() => void fireEvent.keyDown(handle, { key: 'ArrowRight', shiftKey: true }));
    expect(handle.getAttribute('aria-valuenow')).toBe('60');
    act(() => void fireEvent.keyDown(handle, { key: 'End' }));
    act(() => void fireEvent.keyDown(handle, { key: 'ArrowUp' }));
    expect(handle.getAttribute('aria-valuenow')).toBe('100');
    const stack = handle.parentElement!;
    stack.getBoundingClientRect = () => ({ left: 100, width: 200 }) as DOMRect;
    fireEvent.pointerDown(stack, { clientX: 150, pointerId: 1 });
    expect(handle.getAttribute('aria-valuetext')).toBe('25%');
    fireEvent.pointerMove(stack, { clientX: 400, pointerId: 1 });
    expect(handle.getAttribute('aria-valuenow')).toBe('100');
    fireEvent.pointerUp(stack, { pointerId: 1 });
    fireEvent.pointerMove(stack, { clientX: 100, pointerId: 1 });
    expect(handle.getAttribute('aria-valuenow')).toBe('100');
    expect(screen.getByAltText('b.png（変更後）').style.clipPath).toBe('inset(0 0 0 100%)');
  });

  it.each([
    ['ArrowLeft', false, 50, 49],
    ['ArrowDown', true, 5, 0],
    ['ArrowUp', true, 95, 100],
    ['Home', false, 40, 0],
    ['Enter', false, 40, null],
  ] as const)('key %s (shift %s) from %d gives %s', (key, shift, from, to) => {
    expect(sliderKeyValue(key, shift, from)).toBe(to);
  });

  it('cross-fades the right image by the range between the two names', () => {
    view();
    fireEvent.click(screen.getByText('クロスフェード'));
    const range = screen.getByLabelText('クロスフェードの不透明度（左: a.png ↔ 右: b.png）');
    fireEvent.change(range, { target: { value: '20' } });
    expect(screen.getByAltText('b.png（変更後）').style.opacity).toBe('0.2');
    fireEvent.click(screen.getByText('ネガ合成'));
    expect(screen.getByAltText('b.png（変更後）').className).toContain('image-layer--difference');
  });
});
