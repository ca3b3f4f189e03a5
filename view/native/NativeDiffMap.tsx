// The diff map of a native result, drawn from the engine's change buckets:
// the same canvas, colours and labels as the diff view's map, with one bar
// per bucket that holds a change instead of one per row.

import { useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import type { KeyboardEvent, MouseEvent } from 'react';
import {
  DIFF_MAP_CHANGE_OPACITY,
  DIFF_MAP_HEIGHT,
  DIFF_MAP_LABEL,
  DIFF_MAP_MUTED_OPACITY,
  DIFF_MAP_TITLE,
  DIFF_MAP_VIEW_FILL_OPACITY,
  DIFF_MAP_VIEW_STROKE_OPACITY,
  DIFF_MAP_WIDTH,
  diffMapValueText,
  diffMapViewRect,
  scrollPercent,
  type ScrollMetrics,
} from '../text/presentation/diffMapGeometry';
import { subscribeTheme, themeVersion } from '../text/presentation/themeWatch';

const COLOURS = {
  change: ['--kv-diff-modified-text', '#e3b341'],
  muted: ['--kv-diff-muted', '#8b949e'],
  accent: ['--kv-diff-accent', '#58a6ff'],
  panel: ['--kv-diff-panel-bg', '#161b22'],
} as const;

function colour(style: CSSStyleDeclaration | null, key: keyof typeof COLOURS): string {
  const [variable, fallback] = COLOURS[key];
  return style?.getPropertyValue(variable).trim() || fallback;
}

export interface BucketBar {
  readonly y: number;
  readonly height: number;
}

/** One bar per bucket with changes; bucket i of n covers [i/n, (i+1)/n) of the height. */
export function bucketBars(buckets: readonly number[], height = DIFF_MAP_HEIGHT): BucketBar[] {
  const n = buckets.length;
  const bars: BucketBar[] = [];
  buckets.forEach((count, i) => {
    if (count === 0) return;
    const y = (i * height) / n;
    bars.push({ y, height: Math.max(1, height / n) });
  });
  return bars;
}

export interface NativeDiffMapProps {
  readonly buckets: readonly number[];
  readonly metrics: ScrollMetrics;
  readonly onJump: (fraction: number) => void;
}

export function NativeDiffMap({ buckets, metrics, onJump }: NativeDiffMapProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const theme = useSyncExternalStore(subscribeTheme, themeVersion, themeVersion);
  const view = diffMapViewRect(metrics, DIFF_MAP_HEIGHT);

  useLayoutEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext('2d') ?? null;
    if (element === null || ctx === null) return;
    const style = typeof getComputedStyle === 'function' ? getComputedStyle(element) : null;
    ctx.globalAlpha = 1;
    ctx.fillStyle = colour(style, 'panel');
    ctx.fillRect(0, 0, DIFF_MAP_WIDTH, DIFF_MAP_HEIGHT);
    if (buckets.length > 0) {
      ctx.globalAlpha = DIFF_MAP_MUTED_OPACITY;
      ctx.fillStyle = colour(style, 'muted');
      ctx.fillRect(0, 0, DIFF_MAP_WIDTH, DIFF_MAP_HEIGHT);
    }
    ctx.globalAlpha = DIFF_MAP_CHANGE_OPACITY;
    ctx.fillStyle = colour(style, 'change');
    for (const bar of bucketBars(buckets)) ctx.fillRect(0, bar.y, DIFF_MAP_WIDTH, bar.height);
    const accent = colour(style, 'accent');
    ctx.globalAlpha = DIFF_MAP_VIEW_FILL_OPACITY;
    ctx.fillStyle = accent;
    ctx.fillRect(0, view.y, DIFF_MAP_WIDTH, view.height);
    ctx.globalAlpha = DIFF_MAP_VIEW_STROKE_OPACITY;
    ctx.strokeStyle = accent;
    ctx.lineWidth = 1;
    ctx.strokeRect(0.5, view.y + 0.5, DIFF_MAP_WIDTH - 1, Math.max(0, view.height - 1));
    ctx.globalAlpha = 1;
  }, [buckets, view.y, view.height, theme]);

  const onClick = (event: MouseEvent<HTMLCanvasElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    if (rect.height > 0) onJump((event.clientY - rect.top) / rect.height);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLCanvasElement>) => {
    const range = Math.max(1, metrics.scrollHeight - metrics.clientHeight);
    const here = metrics.scrollTop / range;
    const page = metrics.clientHeight / range;
    const moves: Record<string, number> = {
      ArrowDown: here + 0.05,
      ArrowUp: here - 0.05,
      PageDown: here + page,
      PageUp: here - page,
      Home: 0,
      End: 1,
    };
    const to = moves[event.key];
    if (to === undefined) return;
    event.preventDefault();
    onJump(Math.min(1, Math.max(0, to)));
  };

  return (
    <canvas
      ref={canvas}
      className="kv-diff-map"
      width={DIFF_MAP_WIDTH}
      height={DIFF_MAP_HEIGHT}
      title={DIFF_MAP_TITLE}
      role="slider"
      tabIndex={0}
      aria-label={DIFF_MAP_LABEL}
      aria-orientation="vertical"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={scrollPercent(metrics)}
      aria-valuetext={diffMapValueText(metrics)}
      onClick={onClick}
      onKeyDown={onKeyDown}
    />
  );
}
