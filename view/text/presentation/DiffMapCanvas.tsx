// The canvas of a diff map: the panel, the bars its owner draws, the part in
// view outlined; a click jumps there and, as a slider, it moves with the
// keyboard. The text diff's map and the native result's map differ only in
// their bars.

import { useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import type { KeyboardEvent, MouseEvent } from 'react';
import {
  DIFF_MAP_HEIGHT,
  DIFF_MAP_LABEL,
  DIFF_MAP_TITLE,
  DIFF_MAP_VIEW_FILL_OPACITY,
  DIFF_MAP_VIEW_STROKE_OPACITY,
  DIFF_MAP_WIDTH,
  diffMapValueText,
  diffMapViewRect,
  scrollPercent,
  type DiffMapCategory,
  type ScrollMetrics,
} from './diffMapGeometry';
import { subscribeTheme, themeVersion } from './themeWatch';

export type DiffMapColour = DiffMapCategory | 'accent' | 'panel';

/** Theme variables read at draw time, with the dark theme's values as fallbacks. */
const COLOUR_VARIABLES: Readonly<Record<DiffMapColour, [string, string]>> = {
  added: ['--kv-diff-added-text', '#2ea043'],
  removed: ['--kv-diff-removed-text', '#f85149'],
  modified: ['--kv-diff-modified-text', '#e3b341'],
  muted: ['--kv-diff-muted', '#8b949e'],
  accent: ['--kv-diff-accent', '#58a6ff'],
  panel: ['--kv-diff-panel-bg', '#161b22'],
};

/** Draws the owner's bars; `colour` gives a theme colour by name. */
export type DrawBars = (
  ctx: CanvasRenderingContext2D,
  colour: (key: DiffMapColour) => string,
) => void;

export interface DiffMapCanvasProps {
  readonly metrics: ScrollMetrics;
  /** A fraction of the map's height, 0 at the top. */
  readonly onJump: (fraction: number) => void;
  /** A new function whenever the bars change (the map draws again then). */
  readonly drawBars: DrawBars;
}

export function DiffMapCanvas({ metrics, onJump, drawBars }: DiffMapCanvasProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const theme = useSyncExternalStore(subscribeTheme, themeVersion, themeVersion);
  const view = diffMapViewRect(metrics, DIFF_MAP_HEIGHT);

  useLayoutEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext('2d') ?? null;
    if (element === null || ctx === null) return;
    const style = typeof getComputedStyle === 'function' ? getComputedStyle(element) : null;
    const colour = (key: DiffMapColour) => {
      const [variable, fallback] = COLOUR_VARIABLES[key];
      return style?.getPropertyValue(variable).trim() || fallback;
    };
    ctx.globalAlpha = 1;
    ctx.fillStyle = colour('panel');
    ctx.fillRect(0, 0, DIFF_MAP_WIDTH, DIFF_MAP_HEIGHT);
    drawBars(ctx, colour);
    const accent = colour('accent');
    ctx.globalAlpha = DIFF_MAP_VIEW_FILL_OPACITY;
    ctx.fillStyle = accent;
    ctx.fillRect(0, view.y, DIFF_MAP_WIDTH, view.height);
    ctx.globalAlpha = DIFF_MAP_VIEW_STROKE_OPACITY;
    ctx.strokeStyle = accent;
    ctx.lineWidth = 1;
    ctx.strokeRect(0.5, view.y + 0.5, DIFF_MAP_WIDTH - 1, Math.max(0, view.height - 1));
    ctx.globalAlpha = 1;
  }, [drawBars, view.y, view.height, theme]);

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
