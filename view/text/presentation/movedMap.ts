// Moved lines on the diff map: bars of their own colour drawn over the
// change bars, one per run of display items that show a moved line, placed
// as the map places every item.

import type { DiffRow } from '../textDiffTypes';
import type { DisplayItem } from './displayItems';
import { movedBlockOf, type MovedView } from './movedRows';

export interface MovedMapBar {
  readonly y: number;
  readonly height: number;
}

function showsMovedLine(item: DisplayItem, rows: readonly DiffRow[], view: MovedView): boolean {
  if (item.kind !== 'row') return false;
  const row = rows[item.rowIndex]!;
  if (item.unified !== null) return movedBlockOf(view, row, item.unified.side) >= 0;
  return movedBlockOf(view, row, 'left') >= 0 || movedBlockOf(view, row, 'right') >= 0;
}

export function movedMapBars(
  items: readonly DisplayItem[],
  rows: readonly DiffRow[],
  view: MovedView | null,
  height: number,
): MovedMapBar[] {
  const bars: MovedMapBar[] = [];
  if (view === null || items.length === 0) return bars;
  const step = height / items.length;
  const itemHeight = Math.max(1, step);
  let runStart = -1;
  for (let i = 0; i <= items.length; i++) {
    const moved = i < items.length && showsMovedLine(items[i]!, rows, view);
    if (moved && runStart < 0) runStart = i;
    if (!moved && runStart >= 0) {
      const y = runStart * step;
      const bottom = Math.min(height, (i - 1) * step + itemHeight);
      bars.push({ y, height: Math.max(bottom - y, itemHeight) });
      runStart = -1;
    }
  }
  return bars;
}

/** The map's moved colour and, in the accessible palette, whether it is striped. */
export function movedMapLook(canvas: HTMLCanvasElement): { colour: string; striped: boolean } {
  const style = typeof getComputedStyle === 'function' ? getComputedStyle(canvas) : null;
  const colour = style?.getPropertyValue('--kv-moved-text').trim() || '#a371f7';
  const striped = canvas.ownerDocument.body?.classList.contains('palette-accessible') ?? false;
  return { colour, striped };
}

/** Draws the bars; striped bars leave every other 2-pixel band empty. */
export function drawMovedBars(
  ctx: CanvasRenderingContext2D,
  bars: readonly MovedMapBar[],
  width: number,
): void {
  if (bars.length === 0) return;
  const { colour, striped } = movedMapLook(ctx.canvas);
  ctx.fillStyle = colour;
  for (const bar of bars) {
    if (!striped) {
      ctx.fillRect(0, bar.y, width, bar.height);
      continue;
    }
    for (let y = bar.y; y < bar.y + bar.height; y += 4) {
      ctx.fillRect(0, y, width, Math.min(2, bar.y + bar.height - y));
    }
  }
}
