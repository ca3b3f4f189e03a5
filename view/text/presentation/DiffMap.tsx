// The diff map: every display item as a thin bar, the part in view outlined.
// Clicking jumps there; as a slider it also moves with the keyboard.

import { useCallback, useMemo } from 'react';
import type { DiffRow } from '../textDiffTypes';
import { DiffMapCanvas, type DrawBars } from './DiffMapCanvas';
import type { DisplayItem } from './displayItems';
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
}

export function DiffMap({ items, rows, metrics, onJump }: DiffMapProps) {
  const bars = useMemo(() => diffMapBars(items, rows, DIFF_MAP_HEIGHT), [items, rows]);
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
    },
    [bars],
  );
  return <DiffMapCanvas metrics={metrics} onJump={onJump} drawBars={drawBars} />;
}
