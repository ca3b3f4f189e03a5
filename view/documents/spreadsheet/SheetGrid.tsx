// The grid of one compared sheet: column letters and row numbers around the
// cells, widths and heights from the workbooks, merged heads spanning their
// ranges. Only the rows and cells in view are in the document. The grid is
// one stop of the keyboard: the arrow keys move the chosen cell, which the
// grid names as its active descendant.

import {
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { columnName } from './cellNames';
import { cellAfterKey } from './gridNavigation';
import {
  columnOffsets,
  DEFAULT_ROW_PX,
  rowOffsets,
  visibleWindow,
  type GridWindow,
} from './gridGeometry';
import { cellTooltip } from './workbookTexts';
import type { CellDiff, SheetDiff } from './workbookDiffTypes';

const ROW_HEAD_PX = 56;
const COLUMN_HEAD_PX = DEFAULT_ROW_PX;

export interface CellPosition {
  readonly row: number;
  readonly column: number;
}

export interface SheetGridProps {
  readonly sheet: SheetDiff;
  readonly selected: CellPosition | null;
  readonly onSelect: (cell: CellPosition) => void;
  /** A cell to bring into view; a new object scrolls again. */
  readonly reveal: CellPosition | null;
}

function cellText(cell: CellDiff): ReactNode {
  switch (cell.status) {
    case 'modified':
      return (
        <>
          <span className="sheet-cell-old">{cell.left}</span>
          <span className="sheet-cell-arrow" aria-hidden="true">
            →
          </span>
          <span className="sheet-cell-new">{cell.right}</span>
        </>
      );
    case 'removed':
      return cell.left;
    default:
      return cell.right;
  }
}

/**
 * Where a cell sits. Its own size is also handed to the style sheet, which
 * lets a changed cell grow past it on hover or selection so that both values
 * can be read, and never shrink below it.
 */
function cellBox(top: number, left: number, height: number, width: number): CSSProperties {
  return {
    top,
    left,
    height,
    width,
    ['--cell-width' as string]: `${width}px`,
    ['--cell-height' as string]: `${height}px`,
  };
}

/** The row label of a grid row: its number, or with aligned rows both sides' numbers. */
function rowLabel(sheet: SheetDiff, row: number): string {
  const sources = sheet.rowSources?.[row];
  if (sources === undefined) return String(row + 1);
  const side = (n: number | null) => (n === null ? '–' : String(n + 1));
  return sources.left === sources.right
    ? side(sources.left)
    : `${side(sources.left)}/${side(sources.right)}`;
}

export function SheetGrid({ sheet, selected, onSelect, reveal }: SheetGridProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const rows = useMemo(() => rowOffsets(sheet.rowHeights, sheet.numRows), [sheet]);
  const columns = useMemo(() => columnOffsets(sheet.cols, sheet.numCols), [sheet]);
  const covered = useMemo(() => new Set(sheet.merges.covered), [sheet]);
  const heads = useMemo(
    () =>
      Object.entries(sheet.merges.mergeHeads).map(([key, span]) => {
        const [r, c] = key.split(',').map(Number) as [number, number];
        return { row: r, column: c, ...span };
      }),
    [sheet],
  );
  const [view, setView] = useState({ top: 0, left: 0, height: 600, width: 1000 });

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      setView({
        top: element.scrollTop,
        left: element.scrollLeft,
        height: element.clientHeight - COLUMN_HEAD_PX,
        width: element.clientWidth - ROW_HEAD_PX,
      });
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    element.addEventListener('scroll', onScroll, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onScroll);
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', onScroll);
      observer?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, []);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || reveal === null) return;
    const top = rows[reveal.row] ?? 0;
    const bottom = rows[reveal.row + 1] ?? top;
    const left = columns[reveal.column] ?? 0;
    const right = columns[reveal.column + 1] ?? left;
    const height = element.clientHeight - COLUMN_HEAD_PX;
    const width = element.clientWidth - ROW_HEAD_PX;
    if (top < element.scrollTop || bottom > element.scrollTop + height) {
      element.scrollTop = Math.max(0, top - height / 3);
    }
    if (left < element.scrollLeft || right > element.scrollLeft + width) {
      element.scrollLeft = Math.max(0, left - width / 3);
    }
  }, [reveal, rows, columns]);

  const shown: GridWindow = visibleWindow(rows, columns, view);
  const totalHeight = rows[sheet.numRows] ?? 0;
  const totalWidth = columns[sheet.numCols] ?? 0;

  const idPrefix = useId();
  const cellId = (r: number, c: number) => `${idPrefix}-cell-${r}-${c}`;
  // Each drawn cell goes to the row it starts in; a merged range reaching
  // into view from above brings its row along.
  const rowCells = new Map<number, ReactNode[]>();
  let selectedDrawn = false;
  const place = (r: number, c: number, rs: number, cs: number) => {
    const cell = sheet.rows[r]?.[c];
    if (cell === undefined) return;
    const isSelected = selected?.row === r && selected.column === c;
    if (isSelected) selectedDrawn = true;
    const height = (rows[r + rs] ?? 0) - (rows[r] ?? 0);
    const width = (columns[c + cs] ?? 0) - (columns[c] ?? 0);
    const list = rowCells.get(r) ?? [];
    rowCells.set(r, list);
    list.push(
      <div
        key={c}
        id={cellId(r, c)}
        role="gridcell"
        aria-colindex={c + 2}
        aria-rowspan={rs > 1 ? rs : undefined}
        aria-colspan={cs > 1 ? cs : undefined}
        aria-selected={isSelected}
        className={`sheet-cell sheet-cell--${cell.status}${cell.status === 'same' ? '' : ' sheet-cell--changed'}${isSelected ? ' sheet-cell--selected' : ''}`}
        style={cellBox(0, ROW_HEAD_PX + (columns[c] ?? 0), height, width)}
        title={cellTooltip(cell)}
        onClick={() => onSelect({ row: r, column: c })}
      >
        <span className="sheet-cell-text">{cellText(cell)}</span>
      </div>,
    );
  };
  const drawn = new Set<string>();
  for (const head of heads) {
    const intersects =
      head.row <= shown.lastRow &&
      head.row + head.rs - 1 >= shown.firstRow &&
      head.column <= shown.lastColumn &&
      head.column + head.cs - 1 >= shown.firstColumn;
    if (!intersects) continue;
    drawn.add(`${head.row},${head.column}`);
    place(head.row, head.column, head.rs, head.cs);
  }
  for (let r = shown.firstRow; r <= shown.lastRow; r++) {
    if (!rowCells.has(r)) rowCells.set(r, []);
    for (let c = shown.firstColumn; c <= shown.lastColumn; c++) {
      const key = `${r},${c}`;
      if (covered.has(key) || drawn.has(key)) continue;
      place(r, c, 1, 1);
    }
  }

  const columnHeads: ReactNode[] = [];
  for (let c = shown.firstColumn; c <= shown.lastColumn; c++) {
    columnHeads.push(
      <div
        key={c}
        role="columnheader"
        aria-colindex={c + 2}
        className="sheet-column-head"
        style={{ left: columns[c], width: (columns[c + 1] ?? 0) - (columns[c] ?? 0) }}
      >
        {columnName(c)}
      </div>,
    );
  }
  const gridRows = [...rowCells.keys()]
    .sort((a, b) => a - b)
    .map((r) => {
      const height = (rows[r + 1] ?? 0) - (rows[r] ?? 0);
      return (
        <div
          key={r}
          role="row"
          aria-rowindex={r + 2}
          className="sheet-row"
          style={{ top: rows[r], height, width: ROW_HEAD_PX + totalWidth }}
        >
          <div
            role="rowheader"
            aria-colindex={1}
            className="sheet-row-head"
            style={{ width: ROW_HEAD_PX, height }}
          >
            {rowLabel(sheet, r)}
          </div>
          {rowCells.get(r)}
        </div>
      );
    });

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.altKey || event.metaKey) return;
    const page = Math.max(1, Math.floor(view.height / DEFAULT_ROW_PX) - 1);
    const next = cellAfterKey(sheet, selected, event, page);
    if (next === null) return;
    event.preventDefault();
    onSelect(next);
  };

  return (
    <div
      className="sheet-grid"
      ref={scroller}
      role="grid"
      aria-label={sheet.name}
      aria-rowcount={sheet.numRows + 1}
      aria-colcount={sheet.numCols + 1}
      aria-activedescendant={
        selected && selectedDrawn ? cellId(selected.row, selected.column) : undefined
      }
      tabIndex={0}
      onKeyDown={onKeyDown}
    >
      <div
        className="sheet-grid-head"
        role="row"
        aria-rowindex={1}
        style={{ width: ROW_HEAD_PX + totalWidth }}
      >
        <div className="sheet-grid-corner" style={{ width: ROW_HEAD_PX }} />
        <div className="sheet-column-heads" style={{ width: totalWidth }}>
          {columnHeads}
        </div>
      </div>
      <div
        className="sheet-grid-body"
        style={{ width: ROW_HEAD_PX + totalWidth, height: totalHeight }}
      >
        {gridRows}
      </div>
    </div>
  );
}
