// Two images compared: the mode buttons, the statistics line and the viewport in one of four
// modes. Publishes the summary and the outline to the tab's results store. The comparison
// itself comes from outside (the image-diff engine), so the same view serves PDF pages.

import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { ResultsSlots as ResultsStore } from '../../contract/resultsSlots';
import type { ImageComparison } from './imageCompare';
import { imageOutline, imageSummary, statisticsLine } from './imageTexts';
import './imageComparison.css';

export type ImageMode = 'highlight' | 'slider' | 'difference' | 'onion';

export const IMAGE_MODES: readonly { mode: ImageMode; label: string; tooltip: string }[] = [
  { mode: 'highlight', label: 'ハイライト', tooltip: '違うピクセルに半透明の赤を重ねて表示' },
  { mode: 'slider', label: 'スライダー', tooltip: 'ツマミを動かして左右の画像を切り替え表示' },
  { mode: 'difference', label: 'ネガ合成', tooltip: '同じ箇所は黒く、違いだけ色が浮かび上がる' },
  { mode: 'onion', label: 'クロスフェード', tooltip: '2 枚を半透明で重ね、スライダーで切り替える' },
];

export const PENDING_TEXT = 'ピクセル比較中…';
const clamp = (value: number) => Math.min(100, Math.max(0, value));

export interface ImageComparisonState {
  readonly result: ImageComparison | null;
  /** The message shown in place of the images; null while there is none. */
  readonly error: string | null;
  readonly pending: boolean;
}

export interface ImageComparisonViewProps {
  readonly leftUrl: string;
  readonly rightUrl: string;
  readonly leftName: string;
  readonly rightName: string;
  readonly comparison: ImageComparisonState;
  readonly results?: ResultsStore;
}

/** The slider position for a key, or null for a key the slider does not take. */
export function sliderKeyValue(key: string, shift: boolean, value: number): number | null {
  const step = shift ? 10 : 1;
  switch (key) {
    case 'ArrowLeft':
    case 'ArrowDown':
      return clamp(value - step);
    case 'ArrowRight':
    case 'ArrowUp':
      return clamp(value + step);
    case 'Home':
      return 0;
    case 'End':
      return 100;
    default:
      return null;
  }
}

export function ImageComparisonView({
  leftUrl,
  rightUrl,
  leftName,
  rightName,
  comparison,
  results,
}: ImageComparisonViewProps) {
  const [mode, setMode] = useState<ImageMode>('highlight');
  const [slider, setSlider] = useState(50);
  const [fade, setFade] = useState(50);
  const viewport = useRef<HTMLDivElement>(null);
  const dragging = useRef(false);
  const { result, error, pending } = comparison;
  const shown = error === null ? result : null;

  const [owner] = useState(() => ({}));
  const summary = imageSummary(shown);
  useEffect(() => {
    if (!results) return;
    results.publish('summary', owner, summary);
  }, [results, owner, summary.modified, summary.text]); // eslint-disable-line react-hooks/exhaustive-deps
  const outline = imageOutline(shown, error, leftName, rightName);
  const outlineKey = JSON.stringify(outline);
  useEffect(() => {
    if (!results) return;
    if (outline.length === 0) {
      results.release('outline', owner);
      return;
    }
    results.publish(
      'outline',
      owner,
      { unit: '画像', nodes: outline, revision: 0, activeId: null, note: null },
      { goToItem: () => viewport.current?.scrollIntoView({ block: 'nearest' }) },
    );
  }, [results, owner, outlineKey]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(
    () => () => {
      results?.release('summary', owner);
      results?.release('outline', owner);
    },
    [results, owner],
  );

  const leftAlt = `${leftName}（変更前）`;
  const rightAlt = `${rightName}（変更後）`;

  const positionFromPointer = (clientX: number) => {
    const box = viewport.current?.querySelector('.image-stack')?.getBoundingClientRect();
    if (!box || box.width === 0) return;
    setSlider(clamp(((clientX - box.left) / box.width) * 100));
  };
  const sliderPointer = {
    onPointerDown: (event: PointerEvent<HTMLDivElement>) => {
      dragging.current = true;
      event.currentTarget.setPointerCapture?.(event.pointerId);
      positionFromPointer(event.clientX);
    },
    onPointerMove: (event: PointerEvent<HTMLDivElement>) => {
      if (dragging.current) positionFromPointer(event.clientX);
    },
    onPointerUp: () => {
      dragging.current = false;
    },
    onPointerCancel: () => {
      dragging.current = false;
    },
  };
  const onSliderKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = sliderKeyValue(event.key, event.shiftKey, slider);
    if (next === null) return;
    event.preventDefault();
    setSlider(next);
  };

  const base = <img className="image-layer image-layer--base" src={leftUrl} alt={leftAlt} />;
  let body;
  if (error !== null) {
    body = (
      <p className="image-message" role="alert">
        {error}
      </p>
    );
  } else if (mode === 'highlight') {
    body =
      shown === null || pending ? (
        <p className="image-message" role="status">
          {PENDING_TEXT}
        </p>
      ) : (
        <div className="image-stack">
          {base}
          <img className="image-layer image-layer--over" src={shown.diffDataUrl} alt="差分画像" />
        </div>
      );
  } else if (mode === 'slider') {
    body = (
      <div className="image-stack image-stack--slider" {...sliderPointer}>
        {base}
        <img
          className="image-layer image-layer--over"
          src={rightUrl}
          alt={rightAlt}
          style={{ clipPath: `inset(0 0 0 ${slider}%)` }}
        />
        <div
          className="image-slider-handle"
          role="slider"
          tabIndex={0}
          aria-label="左右画像の表示位置"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={slider}
          aria-valuetext={`${Math.round(slider)}%`}
          style={{ left: `${slider}%` }}
          onKeyDown={onSliderKey}
        />
      </div>
    );
  } else if (mode === 'difference') {
    body = (
      <div className="image-stack image-stack--difference">
        {base}
        <img
          className="image-layer image-layer--over image-layer--difference"
          src={rightUrl}
          alt={rightAlt}
        />
      </div>
    );
  } else {
    body = (
      <div className="image-stack">
        {base}
        <img
          className="image-layer image-layer--over"
          src={rightUrl}
          alt={rightAlt}
          style={{ opacity: fade / 100 }}
        />
      </div>
    );
  }

  return (
    <div className="image-comparison">
      <div className="image-toolbar">
        <div className="image-modes" role="group" aria-label="表示モード">
          {IMAGE_MODES.map((m) => (
            <button
              key={m.mode}
              type="button"
              className="image-mode"
              title={m.tooltip}
              aria-pressed={mode === m.mode}
              onClick={() => setMode(m.mode)}
            >
              {m.label}
            </button>
          ))}
        </div>
        <span className="image-statistics" data-testid="image-statistics">
          {shown !== null && !pending ? statisticsLine(shown) : ''}
        </span>
      </div>
      {mode === 'onion' && error === null ? (
        <label className="image-fade">
          <span className="image-fade__name">{leftName}</span>
          <input
            type="range"
            min={0}
            max={100}
            value={fade}
            aria-label={`クロスフェードの不透明度（左: ${leftName} ↔ 右: ${rightName}）`}
            onChange={(event) => setFade(clamp(Number(event.target.value)))}
          />
          <span className="image-fade__name">{rightName}</span>
        </label>
      ) : null}
      <div className="image-viewport" ref={viewport} data-mode={mode}>
        {body}
      </div>
    </div>
  );
}
