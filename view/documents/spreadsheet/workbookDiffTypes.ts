// What the spreadsheet comparison produces: one grid of cell statuses per
// paired sheet, with the widths, heights and merges to draw it by.

export type CellStatus = 'same' | 'added' | 'removed' | 'modified';
export type SheetStatus = 'same' | 'different' | 'left-only' | 'right-only' | 'too-large';

export interface CellDiff {
  readonly left: string;
  readonly right: string;
  readonly status: CellStatus;
}

export interface MergeLayout {
  /** "row,column" of a displayed merged range's top-left cell → its extent. */
  readonly mergeHeads: Readonly<Record<string, { readonly rs: number; readonly cs: number }>>;
  /** "row,column" of every other cell inside a displayed merged range. */
  readonly covered: readonly string[];
}

/** The source rows a grid row stands for, when rows were aligned by content. */
export interface RowSources {
  readonly left: number | null;
  readonly right: number | null;
}

export interface SheetDiff {
  /** The sheet's name; the left's when two differently named sheets are paired. */
  readonly name: string;
  /** The right sheet's name, present when it differs from the left's. */
  readonly rightName?: string;
  readonly status: SheetStatus;
  readonly rows: readonly (readonly CellDiff[])[];
  readonly numRows: number;
  readonly numCols: number;
  readonly mismatched: number;
  readonly cols: readonly (number | null)[];
  readonly rowHeights: readonly (number | null)[];
  readonly merges: MergeLayout;
  readonly mergesDiffer: boolean;
  /** Present when rows were aligned by content: per grid row, its rows on each side. */
  readonly rowSources?: readonly RowSources[];
}

export interface WorkbookDiff {
  readonly sheets: readonly SheetDiff[];
  readonly totalMismatched: number;
  readonly totalCells: number;
  readonly sheetsWithMergesOnly: number;
  readonly sheetsTooLarge: number;
}
