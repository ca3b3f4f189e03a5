// The diff map of a paged row source, drawn from its change buckets: the
// same canvas, colours and labels as the text view's map, with one bar per
// bucket that holds a change instead of one per row.

import { useCallback } from 'react';
import { DiffMapCanvas, type DrawBars } from './DiffMapCanvas';
import {
  DIFF_MAP_CHANGE_OPACITY,
  DIFF_MAP_HEIGHT,
  DIFF_MAP_MUTED_OPACITY,
  DIFF_MAP_WIDTH,
  type ScrollMetrics,
} from './diffMapGeometry';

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

export interface BucketMapProps {
  readonly buckets: readonly number[];
  readonly metrics: ScrollMetrics;
  readonly onJump: (fraction: number) => void;
}

export function BucketMap({ buckets, metrics, onJump }: BucketMapProps) {
  const drawBars = useCallback<DrawBars>(
    (ctx, colour) => {
      if (buckets.length > 0) {
        ctx.globalAlpha = DIFF_MAP_MUTED_OPACITY;
        ctx.fillStyle = colour('muted');
        ctx.fillRect(0, 0, DIFF_MAP_WIDTH, DIFF_MAP_HEIGHT);
      }
      ctx.globalAlpha = DIFF_MAP_CHANGE_OPACITY;
      ctx.fillStyle = colour('modified');
      for (const bar of bucketBars(buckets)) ctx.fillRect(0, bar.y, DIFF_MAP_WIDTH, bar.height);
    },
    [buckets],
  );
  return <DiffMapCanvas metrics={metrics} onJump={onJump} drawBars={drawBars} />;
}
