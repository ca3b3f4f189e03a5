// The CSV report: a few header lines of label and value, then one line per
// changed row. Every value is quoted, and a value a spreadsheet would read as
// a formula gets an apostrophe in front.

import type { DiffRowType } from '../textDiffTypes';
import { REPORT_TITLE, type ReportInput } from './reportModel';

export const CSV_MEDIA_TYPE = 'text/csv;charset=utf-8';

const FORMULA_START = /^(?:[\t\r]|\s*[=+\-@])/;

export function csvValue(value: string): string {
  const guarded = FORMULA_START.test(value) ? `'${value}` : value;
  const text = guarded.replace(/\r\n?/g, '\n').replace(/"/g, '""');
  return `"${text}"`;
}

const TYPE_LABELS: Readonly<Record<Exclude<DiffRowType, 'equal'>, string>> = {
  added: '追加',
  removed: '削除',
  modified: '変更',
};

const orUntitled = (name: string) => (name === '' ? '(untitled)' : name);

export function buildCsvReport(input: ReportInput): string {
  const { stats } = input;
  const lines: string[][] = [
    ['レポート', REPORT_TITLE],
    ['生成日時', input.generatedAt.toISOString()],
    ['左ファイル', orUntitled(input.leftName)],
    ['右ファイル', orUntitled(input.rightName)],
    ['言語', input.language],
    ['追加', String(stats.added)],
    ['削除', String(stats.removed)],
    ['変更', String(stats.modified)],
    ['同一', String(stats.unchanged)],
    ['総行数', String(stats.total)],
    [],
    ['状態', '左行', '右行', '左内容', '右内容'],
  ];
  let changed = 0;
  for (const row of input.rows) {
    if (row.type === 'equal') continue;
    changed++;
    lines.push([
      TYPE_LABELS[row.type],
      row.leftLineNo === null ? '' : String(row.leftLineNo),
      row.rightLineNo === null ? '' : String(row.rightLineNo),
      row.leftContent ?? '',
      row.rightContent ?? '',
    ]);
  }
  if (changed === 0) lines.push(['同一', '', '', '差分はありません。', '']);
  return lines.map((values) => values.map(csvValue).join(',')).join('\r\n');
}
