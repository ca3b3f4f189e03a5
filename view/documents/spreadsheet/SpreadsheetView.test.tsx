// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { diffWorkbooks } from './workbookDiff';
import { SpreadsheetView, type SpreadsheetJob } from './SpreadsheetView';
import { readWorkbook, WORKBOOK_TIMEOUT_MESSAGE, WORKBOOK_TOO_LARGE_MESSAGE } from './readWorkbook';
import { ComparisonWorkerTimeoutError } from '../../contract';

afterEach(cleanup);

const retry = { attempt: 1, maxAttempts: 3, canRetry: false };
const done = (result: SpreadsheetJob['result']): SpreadsheetJob => ({
  phase: 'done',
  result,
  progressMessage: null,
  stage: null,
  error: null,
  retry,
  onRetry: () => undefined,
});
const view = (job: SpreadsheetJob, onAlign = () => undefined) =>
  render(
    <SpreadsheetView
      job={job}
      leftName="a.xlsx"
      rightName="b.xlsx"
      alignRows={false}
      onAlignRowsChange={onAlign}
    />,
  );

describe('the spreadsheet comparison view', () => {
  it('shows the sheet tabs with their badges and opens on the first changed sheet', () => {
    const diff = diffWorkbooks(
      [
        { name: 'Same', rows: [['x']] },
        {
          name: 'Data',
          rows: [
            ['a', 'b'],
            ['c', 'd'],
          ],
        },
      ],
      [
        { name: 'Same', rows: [['x']] },
        {
          name: 'Data',
          rows: [
            ['a', 'B'],
            ['c', ''],
          ],
        },
      ],
    );
    view(done(diff));
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual(['Same', 'Data2']);
    expect(tabs[1]!.getAttribute('aria-selected')).toBe('true');
    // The sheet tabs are one stop; the arrows go round them.
    expect(tabs.map((t) => t.tabIndex)).toEqual([-1, 0]);
    fireEvent.keyDown(tabs[1]!, { key: 'ArrowRight' });
    expect(screen.getAllByRole('tab')[0]!.getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(screen.getAllByRole('tab')[0]);
    fireEvent.keyDown(screen.getAllByRole('tab')[0]!, { key: 'End' });
    expect(screen.getByText('2 / 5 セル差分')).toBeTruthy();
    const grid = screen.getByRole('grid', { name: 'Data' });
    const changed = within(grid)
      .getAllByRole('gridcell')
      .filter((c) => c.className.includes('sheet-cell--changed'));
    expect(changed).toHaveLength(2);
  });

  it('steps through the changed cells and shows both values of the chosen one', () => {
    const diff = diffWorkbooks(
      [
        {
          name: 'S',
          rows: [
            ['a', 'b'],
            ['c', 'd'],
          ],
        },
      ],
      [
        {
          name: 'S',
          rows: [
            ['A', 'b'],
            ['c', 'D'],
          ],
        },
      ],
    );
    view(done(diff));
    fireEvent.click(screen.getByRole('button', { name: /次の変更セル/u }));
    const detail = screen.getByLabelText('選択したセル');
    expect(within(detail).getByText('A1')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /次の変更セル/u }));
    expect(within(screen.getByLabelText('選択したセル')).getByText('B2')).toBeTruthy();
    expect(screen.getByText('2 / 2')).toBeTruthy();
  });

  it('compares two one-sheet books of other names, says so and gives both values whole', () => {
    const long = 'ずっと長い新しい値'.repeat(8);
    view(
      done(
        diffWorkbooks([{ name: 'book1', rows: [['100']] }], [{ name: 'book2', rows: [[long]] }]),
      ),
    );
    expect(screen.getByRole('note').textContent).toBe('シート名が異なります（book1 / book2）');
    expect(screen.getAllByRole('tab')[0]!.getAttribute('title')).toBe('book1 / book2: 1 セル差分');
    fireEvent.click(screen.getAllByRole('gridcell')[0]!);
    const detail = screen.getByLabelText('選択したセル');
    expect(within(detail).getByText('変更前: 100')).toBeTruthy();
    expect(within(detail).getByText(`変更後: ${long}`)).toBeTruthy();
    // The chosen changed cell is the one the style sheet lets grow over its neighbours.
    const cell = screen.getByRole('gridcell', { selected: true });
    expect(cell.className).toContain('sheet-cell--changed');
    expect(cell.style.getPropertyValue('--cell-width')).toBe(cell.style.width);
  });

  it('is one stop of the keyboard, whose arrows move the chosen cell inside rows', () => {
    const diff = diffWorkbooks(
      [
        {
          name: 'S',
          rows: [
            ['a', 'b'],
            ['c', 'd'],
          ],
        },
      ],
      [
        {
          name: 'S',
          rows: [
            ['a', 'B'],
            ['c', 'd'],
          ],
        },
      ],
    );
    view(done(diff));
    const grid = screen.getByRole('grid', { name: 'S' });
    expect(grid.tabIndex).toBe(0);
    expect(grid.querySelectorAll('[tabindex]:not([role="grid"])')).toHaveLength(0);
    // Every cell sits in a row, and the column letters in a row of their own.
    const rows = within(grid).getAllByRole('row');
    expect(rows.map((r) => r.getAttribute('aria-rowindex'))).toEqual(['1', '2', '3']);
    expect(
      within(rows[0]!)
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['A', 'B']);
    expect(within(rows[2]!).getByRole('rowheader').textContent).toBe('2');
    fireEvent.keyDown(grid, { key: 'ArrowRight' });
    const first = document.getElementById(grid.getAttribute('aria-activedescendant')!);
    expect(first?.getAttribute('aria-colindex')).toBe('2');
    fireEvent.keyDown(grid, { key: 'ArrowRight' });
    const active = document.getElementById(grid.getAttribute('aria-activedescendant')!);
    expect(active?.getAttribute('aria-selected')).toBe('true');
    expect(active?.getAttribute('aria-colindex')).toBe('3');
    expect(within(screen.getByLabelText('選択したセル')).getByText('B1')).toBeTruthy();
    fireEvent.keyDown(grid, { key: 'ArrowDown' });
    expect(within(screen.getByLabelText('選択したセル')).getByText('B2')).toBeTruthy();
    fireEvent.keyDown(grid, { key: 'Home', ctrlKey: true });
    const corner = document.getElementById(grid.getAttribute('aria-activedescendant')!);
    expect(corner?.textContent).toBe('a');
  });

  it('draws a bounded number of cells for a sheet of 500,000', () => {
    const rows = Array.from({ length: 10000 }, (_, r) =>
      Array.from({ length: 50 }, (_, c) => `${r}:${c}`),
    );
    const changed = rows.map((row, r) => (r % 100 === 0 ? row.map((t) => t + '!') : row));
    view(done(diffWorkbooks([{ name: 'S', rows }], [{ name: 'S', rows: changed }])));
    expect(document.querySelectorAll('.sheet-cell').length).toBeLessThan(3000);
  });

  it('offers the row alignment and reports a content that is not a workbook', () => {
    const onAlign = vi.fn();
    const { unmount } = view(
      done(diffWorkbooks([{ name: 'S', rows: [['a']] }], [{ name: 'S', rows: [['b']] }])),
      onAlign,
    );
    fireEvent.click(screen.getByLabelText('行の挿入・削除を検出'));
    expect(onAlign).toHaveBeenCalledWith(true);
    unmount();
    view(done(null));
    expect(screen.getByRole('alert').textContent).toContain('Excel データの解析に失敗しました');
    expect(screen.getByRole('alert').textContent).toContain('EXCEL_CONTENT_INVALID');
  });
});

describe('reading a workbook file', () => {
  const noWorker = () => {
    throw new Error('the stand-in dispatcher makes no worker');
  };

  it('refuses a file over 5 MiB before reading it', async () => {
    const big = new Blob([new Uint8Array(5 * 1024 * 1024 + 1)]);
    await expect(readWorkbook(big, { createWorker: noWorker })).rejects.toThrow(
      WORKBOOK_TOO_LARGE_MESSAGE,
    );
  });

  it('moves the bytes to the worker and words a time-out for the user', async () => {
    let sent: { transfer?: Transferable[]; timeoutMs?: number | null } = {};
    await expect(
      readWorkbook(new Blob([new Uint8Array([0x50, 0x4b])]), {
        createWorker: noWorker,
        dispatch: (options) => {
          sent = options;
          return {
            jobId: 'j',
            requestId: 1,
            result: Promise.reject(new ComparisonWorkerTimeoutError(8000)),
            cancel: () => false,
            isActive: () => false,
          };
        },
      }),
    ).rejects.toThrow(WORKBOOK_TIMEOUT_MESSAGE);
    expect(sent.transfer).toHaveLength(1);
    expect(sent.timeoutMs).toBe(8000);
  });
});
