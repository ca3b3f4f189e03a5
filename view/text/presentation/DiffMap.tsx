// The diff map: every display item as a thin bar, the part in view outlined.
// Clicking jumps there; as a slider it also moves with the keyboard.

import { useCallback, useMemo } from 'react';
import type { DiffRow } from '../textDiffTypes';
import { DiffMapCanvas, type DrawBars } from './DiffMapCanvas';
import type { DisplayItem } from './displayItems';
import { drawMovedBars, movedMapBars } from './movedMap';
import type { MovedView } from './movedRows';
import {
  DIFF_MAP_CHANGE_OPACITY,
  DIFF_MAP_HEIGHT,
  DIFF_MAP_MUTED_OPACITY,
  DIFF_MAP_WIDTH,
  diffMapBars,
  type ScrollMetrics,
} from './diffMapGeometry';

export interface DiffMapProps {
  readonly items: readonly DisplayItem[];
  readonly rows: readonly DiffRow[];
  readonly metrics: ScrollMetrics;
  /** A fraction of the map's height, 0 at the top. */
  readonly onJump: (fraction: number) => void;
  /** Moved blocks, drawn in their own colour over the changes. */
  readonly moved?: MovedView | null;
}

export function DiffMap({ items, rows, metrics, onJump, moved = null }: DiffMapProps) {
  const bars = useMemo(() => diffMapBars(items, rows, DIFF_MAP_HEIGHT), [items, rows]);
  const movedBars = useMemo(
    () => movedMapBars(items, rows, moved, DIFF_MAP_HEIGHT),
    [items, rows, moved],
  );
  const drawBars = useCallback<DrawBars>(
    (ctx, colour) => {
      // Unchanged rows first, so that change bars are drawn over them.
      for (const pass of ['muted', 'change'] as const) {
        for (const bar of bars) {
          if ((bar.category === 'muted') !== (pass === 'muted')) continue;
          ctx.globalAlpha = pass === 'muted' ? DIFF_MAP_MUTED_OPACITY : DIFF_MAP_CHANGE_OPACITY;
          ctx.fillStyle = colour(bar.category);
          ctx.fillRect(0, bar.y, DIFF_MAP_WIDTH, bar.height);
        }
      }
      ctx.globalAlpha = DIFF_MAP_CHANGE_OPACITY;
      drawMovedBars(ctx, movedBars, DIFF_MAP_WIDTH);
    },
    [bars, movedBars],
  );
  return <DiffMapCanvas metrics={metrics} onJump={onJump} drawBars={drawBars} />;
}
