// What the diff screen reads its rows from. The text engine's result sits
// whole in memory; a native session holds its rows in the engine and hands
// them over page by page. The screen draws either through this interface and
// asks only for the rows it shows, so a source of millions of rows costs no
// more on screen than one of a hundred.

import type { Side } from './diffSides';
import type { HunkStatus } from './hunks';
import type { StepDirection } from './navigation';
import type { ResultsOutline } from './resultsPublisher';

/**
 * The kind of a row as drawn; the row's class is `kv-diff-row--KIND`. A
 * source may add kinds of its own (a moved block, say) as long as the screen's
 * style sheet or a `rowClass` decoration gives them a look.
 */
export type ScreenRowKind = 'equal' | 'added' | 'removed' | 'modified' | (string & {});

/** One row as the screen draws it, in the fields both engines already share. */
export interface ScreenRow {
  /** Position in the source's layout. */
  readonly index: number;
  readonly type: ScreenRowKind;
  readonly leftLineNo: number | null;
  readonly rightLineNo: number | null;
  readonly leftContent: string | null;
  readonly rightContent: string | null;
  /** The side a unified entry shows; null in the split layout. */
  readonly side: Side | null;
  readonly leftTruncated?: boolean;
  readonly rightTruncated?: boolean;
}

/** One change of the change list: a run of changed rows. */
export interface ChangeEntry {
  /** Its place among all changes, from 0. */
  readonly ordinal: number;
  /** The first row of the change, in the source's layout. */
  readonly start: number;
  readonly count: number;
  readonly status: HunkStatus;
  /** The first line's text, cut short; "空行の変更" when every line is blank. */
  readonly label: string;
  readonly leftLine: number | null;
  readonly rightLine: number | null;
}

export interface ChangePage {
  /** Every change of the source, not only this page's. */
  readonly total: number;
  readonly start: number;
  readonly entries: readonly ChangeEntry[];
}

export interface SearchFound {
  readonly position: number;
  readonly side: Side;
}

/**
 * The screen's features a source may lack. A lacking feature is named with
 * the sentence the screen shows where the feature would be, never left out
 * silently.
 */
export type ScreenFeature = 'folding' | 'changesOnly' | 'wrap' | 'changeList' | 'outline';

export type SourceSearchState =
  | { readonly kind: 'idle' }
  | { readonly kind: 'searching'; readonly progress: number }
  | {
      readonly kind: 'found';
      readonly position: number;
      readonly side: Side;
      readonly wrapped: boolean;
    }
  | { readonly kind: 'notFound' }
  | { readonly kind: 'cancelled' }
  | { readonly kind: 'failed'; readonly message: string };

export interface SourceSearchStep {
  readonly query: string;
  readonly caseSensitive: boolean;
  readonly direction: StepDirection;
  /** The position searched from; null for the top (next) or the bottom (previous). */
  readonly from: number | null;
}

/** A search over the whole source, one step at a time; its state says where it is. */
export interface SourceSearch {
  subscribe(listener: () => void): () => void;
  getState(): SourceSearchState;
  run(step: SourceSearchStep): Promise<SourceSearchState>;
  /** The user's cancel of a step under way. */
  cancel(): void;
  /** Back to no search (the bar closed or the query changed). */
  reset(): void;
}

export interface RowSource {
  /** Rows in the current layout. */
  readonly rowCount: number;
  /** Changes (hunks) in the current layout. */
  readonly changeCount: number;
  /**
   * The rows [first, last], each undefined while it is still on its way;
   * `subscribe` says when more arrived.
   */
  rowsInRange(first: number, last: number): readonly (ScreenRow | undefined)[];
  /** Asks for rows ahead of showing them; a source in memory has them all. */
  show(first: number, last: number): void;
  subscribe(listener: () => void): () => void;
  getVersion(): number;
  /** The first row of the next/previous change after/before `from` (null: from the ends). */
  findChange(from: number | null, direction: StepDirection): Promise<number | null>;
  /** The change holding a row, else the last one before it (-1 before the first). */
  changeIndexOf(row: number): Promise<number>;
  /** A page of the change list. */
  changes(start: number, limit: number): Promise<ChangePage>;
  /** The outline for the side panels, or null when the source cannot list one. */
  outline(activeIndex: number): ResultsOutline | null;
  /** Features the source cannot offer, each with the sentence said in its place. */
  readonly lacks: Partial<Record<ScreenFeature, string>>;
  /** The largest line number of either side, which the gutter is sized for. */
  readonly maxLineNumber: number;
}

/** A source read a page at a time, which the paged screen scrolls over. */
export interface PagedRowSource extends RowSource {
  readonly search: SourceSearch;
  /** Counts of changed rows over equal slices of the layout, for the map. */
  readonly mapBuckets: readonly number[];
  /** Rows held in memory now, for the screen's own accounting. */
  heldRows(): number;
  /** Why rows could not be read, or null. */
  readError(): string | null;
}
