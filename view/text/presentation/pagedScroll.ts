// Scrolling over a result of millions of rows. The web engine cannot lay out
// an element tens of millions of pixels high, so the scroll bar runs over a
// shorter stand-in and the position in the real (virtual) height is kept
// apart: the wheel and the keys move the virtual position pixel for pixel,
// and only dragging the bar maps the bar's position onto it.

/** Stays well inside what the web engine lays out exactly. */
export const MAX_SCROLL_PX = 4_000_000;

export interface ScrollGeometry {
  readonly total: number;
  readonly rowHeight: number;
  readonly viewportHeight: number;
}

export function virtualHeight(g: ScrollGeometry): number {
  return g.total * g.rowHeight;
}

/** Height of the element the scroll bar runs over. */
export function physicalHeight(g: ScrollGeometry): number {
  return Math.min(virtualHeight(g), MAX_SCROLL_PX);
}

export function maxVirtualTop(g: ScrollGeometry): number {
  return Math.max(0, virtualHeight(g) - g.viewportHeight);
}

function maxPhysicalTop(g: ScrollGeometry): number {
  return Math.max(0, physicalHeight(g) - g.viewportHeight);
}

export function clampTop(top: number, g: ScrollGeometry): number {
  return Math.min(maxVirtualTop(g), Math.max(0, top));
}

export function virtualFromPhysical(scrollTop: number, g: ScrollGeometry): number {
  const physical = maxPhysicalTop(g);
  if (physical <= 0) return 0;
  return clampTop((scrollTop / physical) * maxVirtualTop(g), g);
}

export function physicalFromVirtual(top: number, g: ScrollGeometry): number {
  const virtual = maxVirtualTop(g);
  if (virtual <= 0) return 0;
  return (clampTop(top, g) / virtual) * maxPhysicalTop(g);
}

export interface VisibleRows {
  readonly first: number;
  /** Inclusive; first - 1 when there are no rows. */
  readonly last: number;
  /** Pixels of the first row above the top edge. */
  readonly offset: number;
}

export function visibleRows(top: number, g: ScrollGeometry): VisibleRows {
  if (g.total === 0) return { first: 0, last: -1, offset: 0 };
  const clamped = clampTop(top, g);
  const first = Math.min(g.total - 1, Math.floor(clamped / g.rowHeight));
  const offset = clamped - first * g.rowHeight;
  const count = Math.max(1, Math.ceil((g.viewportHeight + offset) / g.rowHeight));
  return { first, last: Math.min(g.total - 1, first + count - 1), offset };
}

/** The top that puts `row` 100 pixels below the top edge (never above 0), as a jump does. */
export function topForRow(row: number, g: ScrollGeometry): number {
  return clampTop(row * g.rowHeight - 100, g);
}
