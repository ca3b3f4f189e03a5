// What a feature built on the diff screen may add to its rows without
// touching the screen: a slot in each side's gutter, a class per row (a new
// row kind, say), and a body that takes a pane's place (an editor of that
// side). Rows of both engines read these through one context.

import { createContext, useContext, type ReactNode } from 'react';
import type { Side } from './diffSides';
import type { ScreenRow } from './rowSource';

export interface ScreenDecorations {
  /** Drawn in a side's gutter cell after the line number. */
  readonly gutter?: (side: Side, row: ScreenRow) => ReactNode;
  /** Extra class names of a row; `pane` is null in the unified layout. */
  readonly rowClass?: (row: ScreenRow, pane: Side | null) => string | undefined;
  /** Drawn instead of a pane's rows when it returns something (an editor of that side). */
  readonly paneBody?: (pane: Side | null) => ReactNode | undefined;
}

export const NO_DECORATIONS: ScreenDecorations = {};

export const ScreenDecorationsContext = createContext<ScreenDecorations>(NO_DECORATIONS);

export function useScreenDecorations(): ScreenDecorations {
  return useContext(ScreenDecorationsContext);
}

/** The row's extra classes, with a leading space, or ''. */
export function decoratedRowClass(
  decorations: ScreenDecorations,
  row: ScreenRow,
  pane: Side | null,
): string {
  const extra = decorations.rowClass?.(row, pane);
  return extra ? ` ${extra}` : '';
}
