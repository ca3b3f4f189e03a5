// One scrolling pane: the rendered window of display items between two
// spacers that stand for the rows above and below it.

import type { KeyboardEvent, PointerEvent, UIEvent, WheelEvent, TouchEvent } from 'react';
import type { Side } from './diffSides';
import type { DisplayItem } from './displayItems';
import { DiffRowView, type RowEnvironment } from './DiffRows';
import type { Hunk } from './hunks';
import type { RowGeometry } from './rowGeometry';
import { useScreenDecorations } from './screenDecorations';
import { DIFF_TAB_SIZE, widestLineColumns } from './lineWidth';
import type { VirtualWindow } from './virtualWindow';

type PaneInput =
  | KeyboardEvent<HTMLDivElement>
  | PointerEvent<HTMLDivElement>
  | WheelEvent<HTMLDivElement>
  | TouchEvent<HTMLDivElement>;

export interface DiffPaneProps {
  readonly pane: Side | null;
  readonly label: string;
  readonly items: readonly DisplayItem[];
  readonly window: VirtualWindow;
  readonly rowHeight: number;
  readonly activeHunk: Hunk | undefined;
  readonly env: RowEnvironment;
  readonly attachPane: (element: HTMLDivElement | null) => (() => void) | void;
  readonly onScroll: (event: UIEvent<HTMLDivElement>) => void;
  readonly onInput: (event: PaneInput) => void;
  /** Rows of different heights (wrapped lines); null when every row has `rowHeight`. */
  readonly geometry?: RowGeometry | null;
}

/**
 * The width every row of a pane could need: line number cells, marker, the
 * widest line of the result and the code cell's padding (see diffView.css).
 */
function tableMinWidth(columns: number, unified: boolean): string {
  return unified ? `calc(${columns + 14}ch + 40px)` : `calc(${columns + 8}ch + 28px)`;
}

export function DiffPane({
  pane,
  label,
  items,
  window: win,
  rowHeight,
  activeHunk,
  env,
  attachPane,
  onScroll,
  onInput,
  geometry = null,
}: DiffPaneProps) {
  const body = useScreenDecorations().paneBody?.(pane);
  if (body !== undefined && body !== null) {
    return (
      <div
        className={`kv-diff-pane kv-diff-pane--body${pane === null ? ' kv-diff-pane--unified' : ` kv-diff-pane--${pane}`}`}
        aria-label={label}
        role="region"
      >
        {body}
      </div>
    );
  }
  const minWidth = tableMinWidth(widestLineColumns(env.rows, DIFF_TAB_SIZE), pane === null);
  const rendered = [];
  for (let i = win.start; i < win.end; i += 1) {
    const item = items[i]!;
    const inActiveHunk =
      activeHunk !== undefined &&
      item.kind === 'row' &&
      item.rowIndex >= activeHunk.start &&
      item.rowIndex <= activeHunk.end;
    rendered.push(
      <DiffRowView
        key={
          item.kind === 'fold'
            ? `f${item.block.id}`
            : item.kind === 'gap'
              ? `g${item.beforeRow}`
              : `r${item.rowIndex}:${item.unified?.side ?? ''}`
        }
        item={item}
        index={i}
        pane={pane}
        inActiveHunk={inActiveHunk}
        env={env}
        height={geometry?.heightOf(i)}
      />,
    );
  }
  return (
    <div
      className={`kv-diff-pane${pane === null ? ' kv-diff-pane--unified' : ` kv-diff-pane--${pane}`}`}
      ref={attachPane}
      onScroll={onScroll}
      onWheel={onInput}
      onPointerDown={onInput}
      onTouchStart={onInput}
      onKeyDown={onInput}
      tabIndex={0}
      aria-label={label}
      role="region"
    >
      <div
        role="table"
        aria-label={label}
        aria-rowcount={items.length}
        className="kv-diff-table"
        style={
          geometry === null
            ? { height: items.length * rowHeight, minWidth: `max(100%, ${minWidth})` }
            : { height: geometry.total }
        }
      >
        <div role="rowgroup">
          <div aria-hidden="true" className="kv-diff-spacer" style={{ height: win.topSpacerPx }} />
          {rendered}
          <div
            aria-hidden="true"
            className="kv-diff-spacer"
            style={{ height: win.bottomSpacerPx }}
          />
        </div>
      </div>
    </div>
  );
}
