// Two workbooks compared: the summary, one tab per sheet, the grid of the
// shown sheet with its changed cells, stepping between them and the chosen
// cell's values. Publishes the outline, the sheet counter and the summary
// to the tab's results store.

import { ChevronDown, ChevronUp } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { RetryView } from '../../contract/failureDisplay';
import type { JobError } from '../../contract/job';
import { TabStrip } from '../TabStrip';
import { WorkerFailureDisplay } from '../WorkerFailureDisplay';
import { cellName, formatCount } from './cellNames';
import { SheetGrid, type CellPosition } from './SheetGrid';
import type { SheetDiff, WorkbookDiff } from './workbookDiffTypes';
import {
  cellItemId,
  outlineNote,
  sheetItemId,
  sheetNavigation,
  sourceRowNumber,
  workbookOutline,
} from './workbookOutline';
import {
  EMPTY_SHEET,
  MERGES_DIFFER_BANNER,
  sheetBadge,
  sheetNamesDifferBanner,
  sheetTooltip,
  TOO_LARGE_TITLE,
  tooLargeDetail,
  workbookSummary,
} from './workbookTexts';
import './spreadsheet.css';

export const ALIGN_ROWS_LABEL = '行の挿入・削除を検出';

export const CONTENT_INVALID_MESSAGE =
  'ファイルをもう一度ドロップし直すか、内容が Excel 形式か確認してください。';

export function contentInvalidError(): JobError {
  return {
    code: 'EXCEL_CONTENT_INVALID',
    category: 'input',
    message: CONTENT_INVALID_MESSAGE,
    pipelineStage: 'decode',
    retryable: false,
    occurredAt: new Date().toISOString(),
    details: { operation: 'excelDiff' },
  };
}

export interface SpreadsheetJob {
  readonly phase: 'idle' | 'computing' | 'done' | 'failed';
  readonly result: WorkbookDiff | null;
  readonly progressMessage: string | null;
  readonly stage: string | null;
  readonly error: JobError | null;
  readonly retry: RetryView;
  readonly onRetry: () => void;
}

/** The part of the tab's results store the view publishes to. */
export interface SpreadsheetResultsPublisher {
  publish(
    slot: 'outline' | 'navigation' | 'summary',
    owner: object,
    value: object,
    handlers?: object,
  ): void;
  release(slot: 'outline' | 'navigation' | 'summary', owner: object): void;
}

export interface SpreadsheetViewProps {
  readonly job: SpreadsheetJob;
  /** The file names, shown by the results header above the view. */
  readonly leftName: string;
  readonly rightName: string;
  readonly alignRows: boolean;
  readonly onAlignRowsChange: (align: boolean) => void;
  readonly results?: SpreadsheetResultsPublisher;
}

/** Changed cells of a sheet that can be stepped to, in reading order. */
function changedCells(sheet: SheetDiff): CellPosition[] {
  const covered = new Set(sheet.merges.covered);
  const out: CellPosition[] = [];
  sheet.rows.forEach((row, r) =>
    row.forEach((cell, c) => {
      if (cell.status !== 'same' && !covered.has(`${r},${c}`)) out.push({ row: r, column: c });
    }),
  );
  return out;
}

function firstShown(diff: WorkbookDiff): number {
  const changed = diff.sheets.findIndex((s) => s.status !== 'same');
  return changed < 0 ? 0 : changed;
}

function WorkbookComparison({
  diff,
  alignRows,
  onAlignRowsChange,
  results,
}: Omit<SpreadsheetViewProps, 'job' | 'leftName' | 'rightName'> & { diff: WorkbookDiff }) {
  const [chosenName, setChosenName] = useState<string | null>(null);
  const [selected, setSelected] = useState<CellPosition | null>(null);
  const [reveal, setReveal] = useState<CellPosition | null>(null);
  const chosen = chosenName === null ? -1 : diff.sheets.findIndex((s) => s.name === chosenName);
  const shownIndex = chosen >= 0 ? chosen : firstShown(diff);
  const sheet = diff.sheets[shownIndex];
  const stops = useMemo(() => (sheet ? changedCells(sheet) : []), [sheet]);
  const summary = workbookSummary(diff);

  const showSheet = (index: number) => {
    const next = diff.sheets[index];
    if (!next) return;
    setChosenName(next.name);
    setSelected(null);
  };
  const selectCell = (cell: CellPosition) => {
    setSelected(cell);
    setReveal({ ...cell });
  };
  const stepCell = (direction: 1 | -1) => {
    if (stops.length === 0) return;
    const at = selected
      ? stops.findIndex((s) => s.row === selected.row && s.column === selected.column)
      : -1;
    let next: number;
    if (at >= 0) next = Math.min(stops.length - 1, Math.max(0, at + direction));
    else if (selected === null) next = direction === 1 ? 0 : stops.length - 1;
    else {
      const after = stops.findIndex(
        (s) => s.row > selected.row || (s.row === selected.row && s.column > selected.column),
      );
      next =
        direction === 1
          ? after < 0
            ? stops.length - 1
            : after
          : Math.max(0, (after < 0 ? stops.length : after) - 1);
    }
    selectCell(stops[next]!);
  };

  // What the side panels show: the outline, the sheet counter and the summary.
  const [owner] = useState(() => ({}));
  const latest = useRef({ showSheet, selectCell, diff, shownIndex });
  useLayoutEffect(() => {
    latest.current = { showSheet, selectCell, diff, shownIndex };
  });
  const outline = useMemo(() => workbookOutline(diff), [diff]);
  const navigation = sheetNavigation(diff, shownIndex);
  const activeId =
    sheet && selected
      ? cellItemId(sheet.name, selected.row, selected.column)
      : sheet
        ? sheetItemId(sheet.name)
        : null;
  useEffect(() => {
    if (!results) return;
    results.publish(
      'outline',
      owner,
      { unit: 'シート・セル', nodes: outline, revision: 0, activeId, note: outlineNote(diff) },
      {
        goToItem: (id: string) => {
          const { diff: d } = latest.current;
          const index = d.sheets.findIndex(
            (s) => id === sheetItemId(s.name) || id.startsWith(`${sheetItemId(s.name)}:cell:`),
          );
          if (index < 0) return;
          latest.current.showSheet(index);
          const cell = /:cell:(\d+):(\d+)$/u.exec(id);
          if (cell) latest.current.selectCell({ row: Number(cell[1]), column: Number(cell[2]) });
        },
      },
    );
  }, [results, owner, outline, activeId, diff]);
  useEffect(() => {
    if (!results) return;
    results.publish(
      'navigation',
      owner,
      { unit: 'シート', count: navigation.count, activeIndex: navigation.index ?? -1 },
      {
        step: (direction: 'next' | 'previous') => {
          const nav = sheetNavigation(latest.current.diff, latest.current.shownIndex);
          const target = direction === 'next' ? nav.next : nav.previous;
          if (target !== null) latest.current.showSheet(target);
        },
      },
    );
  }, [results, owner, navigation.count, navigation.index]);
  useEffect(() => {
    if (!results) return;
    results.publish('summary', owner, {
      added: 0,
      removed: 0,
      modified: diff.totalMismatched,
      unit: 'セル',
      text: summary,
    });
  }, [results, owner, diff, summary]);
  useEffect(
    () => () => {
      results?.release('outline', owner);
      results?.release('navigation', owner);
      results?.release('summary', owner);
    },
    [results, owner],
  );

  const selectedCell = sheet && selected ? sheet.rows[selected.row]?.[selected.column] : undefined;
  const stopIndex = selected
    ? stops.findIndex((s) => s.row === selected.row && s.column === selected.column)
    : -1;

  return (
    <div className="spreadsheet-view">
      <div className="spreadsheet-header">
        <span className="spreadsheet-summary" role="status">
          {summary}
        </span>
        <label className="spreadsheet-option">
          <input
            type="checkbox"
            checked={alignRows}
            onChange={(event) => onAlignRowsChange(event.target.checked)}
          />
          {ALIGN_ROWS_LABEL}
        </label>
      </div>
      <TabStrip
        label="シート"
        className="spreadsheet-tabs"
        shownIndex={shownIndex}
        onShow={showSheet}
        tabs={diff.sheets.map((s) => {
          const badge = sheetBadge(s);
          return {
            key: s.name,
            className: `spreadsheet-tab spreadsheet-tab--${s.status}`,
            title: sheetTooltip(s),
            content: (
              <>
                <span className="spreadsheet-tab-name">{s.name}</span>
                {badge !== null && <span className="spreadsheet-tab-badge">{badge}</span>}
              </>
            ),
          };
        })}
      />
      {sheet && (
        <div className="spreadsheet-toolbar">
          <button type="button" onClick={() => stepCell(-1)} disabled={stops.length === 0}>
            <ChevronUp size={14} aria-hidden="true" />
            前の変更セル
          </button>
          <button type="button" onClick={() => stepCell(1)} disabled={stops.length === 0}>
            <ChevronDown size={14} aria-hidden="true" />
            次の変更セル
          </button>
          <span className="spreadsheet-counter" aria-live="polite">
            {stops.length === 0
              ? '変更セルなし'
              : `${stopIndex >= 0 ? stopIndex + 1 : '–'} / ${formatCount(stops.length)}`}
          </span>
          {selectedCell && selected && (
            <span className="spreadsheet-detail" aria-label="選択したセル">
              <strong>{cellName(sourceRowNumber(sheet, selected.row), selected.column)}</strong>
              <span className="spreadsheet-detail-side">
                変更前: {selectedCell.left || '（空）'}
              </span>
              <span className="spreadsheet-detail-side">
                変更後: {selectedCell.right || '（空）'}
              </span>
            </span>
          )}
        </div>
      )}
      {sheet && sheet.rightName !== undefined && (
        <p className="spreadsheet-banner" role="note">
          {sheetNamesDifferBanner(sheet)}
        </p>
      )}
      {sheet === undefined ? (
        <p className="spreadsheet-empty">{EMPTY_SHEET}</p>
      ) : sheet.status === 'too-large' ? (
        <div className="route-message" role="status">
          <p className="route-message-title">{TOO_LARGE_TITLE}</p>
          <p className="route-message-hint">{tooLargeDetail(sheet)}</p>
        </div>
      ) : sheet.numRows === 0 || sheet.numCols === 0 ? (
        <p className="spreadsheet-empty">{EMPTY_SHEET}</p>
      ) : (
        <>
          {sheet.mergesDiffer && (
            <p className="spreadsheet-banner" role="note">
              {MERGES_DIFFER_BANNER}
            </p>
          )}
          <SheetGrid
            key={sheet.name}
            sheet={sheet}
            selected={selected}
            onSelect={selectCell}
            reveal={reveal}
          />
        </>
      )}
    </div>
  );
}

export function SpreadsheetView(props: SpreadsheetViewProps) {
  const { job } = props;
  if (job.phase === 'computing' || job.phase === 'idle') {
    const fallback =
      job.stage === 'compare' ? 'Excel データを比較しています…' : 'Excel データを解析しています…';
    return (
      <div className="results-computing" role="status" aria-live="polite">
        <p className="results-computing-title">{job.progressMessage ?? fallback}</p>
      </div>
    );
  }
  if (job.phase === 'failed' || job.result === null) {
    return (
      <WorkerFailureDisplay
        error={job.error ?? contentInvalidError()}
        retry={job.retry}
        onRetry={job.onRetry}
        title="Excel データの解析に失敗しました"
        // A job's own failure is said by the window; a result that is missing is said here.
        announced={job.error != null}
      />
    );
  }
  return <WorkbookComparison {...props} diff={job.result} />;
}
