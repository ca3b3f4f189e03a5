import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { buildCsvReport, csvValue } from './csvReport';
import {
  EXPORT_REASONS,
  patchDisabledReason,
  reportDisabledReason,
  type ExportState,
} from './exportAvailability';
import { buildHtmlReport, renderReportBody } from './htmlReport';
import { localMinute, reportFileName, reportItems, type ReportInput } from './reportModel';

function inputOf(left: string, right: string, names: [string, string] = ['a.txt', 'b.txt']) {
  const result = diffTextPlain(left, right, false);
  const input: ReportInput = {
    leftName: names[0],
    rightName: names[1],
    language: 'plaintext',
    stats: result.stats,
    rows: result.lines,
    generatedAt: new Date(2026, 0, 5, 9, 7),
    showInlineDiff: true,
    showWhitespace: false,
  };
  return input;
}

describe('moved blocks in the HTML report', () => {
  it('counts and lists them and marks their lines', async () => {
    const fn = ['function alpha(items) {', '  const total = items.length;', '  return total;', '}'];
    const rest = Array.from({ length: 12 }, (_, i) => `line ${i}`);
    const result = diffTextPlain(
      `${[...fn, ...rest].join('\n')}\n`,
      `${[...rest, ...fn].join('\n')}\n`,
      false,
      { detectMoves: true },
    );
    const input: ReportInput = {
      ...inputOf('', ''),
      stats: result.stats,
      rows: result.lines,
      movedBlocks: result.movedBlocks ?? [],
    };
    const body = await renderReportBody(input);
    expect(body).toContain('<span>移動 1</span>');
    expect(body).toContain('移動したブロック');
    expect(body).toContain('左 1–4 行目 → 右 13–16 行目（移動、4 行）');
    expect(body.match(/kvr-code kvr-moved/g)).toHaveLength(8);
  });

  it('says nothing of moves when they were not looked for', async () => {
    const body = await renderReportBody(inputOf('a\n', 'b\n'));
    expect(body).not.toContain('移動');
  });
});

describe('CSV report', () => {
  it.each([
    ['=SUM(A1)', `"'=SUM(A1)"`],
    ['  +1', `"'  +1"`],
    ['-x', `"'-x"`],
    ['@me', `"'@me"`],
    ['\tindent', `"'\tindent"`],
    ['say "hi"', '"say ""hi"""'],
    ['a\r\nb\rc', '"a\nb\nc"'],
    ['plain', '"plain"'],
  ])('quotes %j as %s', (value, expected) => {
    expect(csvValue(value)).toBe(expected);
  });

  it('writes the header lines, the columns and one line per changed row, joined with CR LF', () => {
    const csv = buildCsvReport(inputOf('a\nb\n', 'a\n=B\nc\n', ['', 'r.csv']));
    const lines = csv.split('\r\n');
    const iso = new Date(2026, 0, 5, 9, 7).toISOString();
    expect(lines.slice(0, 2)).toEqual([
      '"レポート","kelvorin 差分レポート"',
      `"生成日時","${iso}"`,
    ]);
    expect(lines[2]).toBe('"左ファイル","(untitled)"');
    expect(lines.slice(5, 10)).toEqual([
      '"追加","1"',
      '"削除","0"',
      '"変更","1"',
      '"同一","1"',
      '"総行数","3"',
    ]);
    expect(lines[10]).toBe('');
    expect(lines[11]).toBe('"状態","左行","右行","左内容","右内容"');
    expect(lines.slice(12)).toEqual(['"変更","2","2","b","\'=B"', '"追加","","3","","c"']);
  });

  it('says so when nothing differs', () => {
    const lines = buildCsvReport(inputOf('a\n', 'a\n')).split('\r\n');
    expect(lines[lines.length - 1]).toBe('"同一","","","差分はありません。",""');
  });
});

describe('CSV report in a spreadsheet application', () => {
  it('opens in LibreOffice with every formula-like value kept as text', () => {
    const dir = mkdtempSync(join(tmpdir(), 'kv-csv-'));
    try {
      const csv = buildCsvReport(inputOf('x\n', '=1000+2345\n+20*30\n@SUM(400,500)\n'));
      writeFileSync(join(dir, 'report.csv'), csv);
      execFileSync(
        'soffice',
        [
          '--headless',
          `-env:UserInstallation=file://${join(dir, 'profile')}`,
          '--convert-to',
          'html',
          '--outdir',
          dir,
          join(dir, 'report.csv'),
        ],
        { stdio: 'ignore', timeout: 90000 },
      );
      const html = readFileSync(join(dir, 'report.html'), 'utf8');
      for (const text of ["'=1000+2345", "'+20*30", "'@SUM(400,500)"]) expect(html).toContain(text);
      // A formula evaluated by the spreadsheet would leave its value here.
      for (const value of ['3345', '600', '900']) expect(html).not.toContain(`sdval="${value}"`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 120000);
});

describe('report rows', () => {
  it('keeps 3 rows around one change in 100 rows and folds the rest into two skips', () => {
    const lines = Array.from({ length: 100 }, (_, i) => `line ${i + 1}`);
    const changed = lines.map((l, i) => (i === 49 ? 'changed' : l));
    const items = reportItems(diffTextPlain(lines.join('\n'), changed.join('\n'), false).lines);
    expect(items[0]).toEqual({ kind: 'skip', count: 46 });
    expect(items.slice(1, 8).map((item) => (item.kind === 'row' ? item.index + 1 : 0))).toEqual([
      47, 48, 49, 50, 51, 52, 53,
    ]);
    expect(items[8]).toEqual({ kind: 'skip', count: 47 });
  });
});

describe('HTML report', () => {
  it('escapes names, marks changed sides and shows skip rows', async () => {
    const lines = Array.from({ length: 20 }, (_, i) => `l${i}`);
    const body = await renderReportBody(
      inputOf(lines.join('\n'), lines.map((l, i) => (i === 10 ? '<b>x</b>' : l)).join('\n'), [
        '<a>.txt',
        '',
      ]),
    );
    expect(body).toContain('&lt;a&gt;.txt');
    expect(body).toContain('(未選択)');
    expect(body).toContain('&lt;b&gt;x&lt;/b&gt;');
    expect(body).not.toContain('<b>x</b>');
    expect(body).toContain('⋯ 変更なし 7 行を省略 ⋯');
    expect(body).toContain('−');
    expect(body).toContain('2026-01-05 09:07');
    expect(body).toContain('ローカルで生成 — ファイル内容はサーバーに送信されていません。');
  });

  it('says when there is nothing to compare or nothing differs', async () => {
    expect(await renderReportBody(inputOf('', ''))).toContain('比較するファイルがありません。');
    expect(await renderReportBody(inputOf('a\nb\n', 'a\nb\n'))).toContain(
      '差分はありません（完全一致 2 行）。',
    );
  });

  it('is a complete Japanese document with its title', async () => {
    const html = await buildHtmlReport(inputOf('a\n', 'b\n'));
    expect(html).toMatch(/^<!DOCTYPE html>\n<html lang="ja">/);
    expect(html).toContain('<meta charset="utf-8">');
    expect(html).toContain('<title>kelvorin 差分レポート — a.txt / b.txt</title>');
    expect(html).toContain('size: A4 landscape; margin: 10mm');
  });

  it('names its files after both sides', () => {
    expect(reportFileName('dir/a.txt', '', 'csv')).toBe('dir_a.txt_vs_(untitled)_diff_report.csv');
    expect(localMinute(new Date(2026, 11, 31, 23, 5))).toBe('2026-12-31 23:05');
  });
});

describe('export menu reasons', () => {
  const state = (over: Partial<ExportState>): ExportState => ({
    pair: 'text',
    phase: 'done',
    profileApplied: false,
    ...over,
  });
  it.each<[Partial<ExportState>, string | null, string | null]>([
    [{}, null, null],
    [{ pair: 'none' }, EXPORT_REASONS.noFiles, EXPORT_REASONS.noFiles],
    [{ phase: 'failed' }, EXPORT_REASONS.failed, EXPORT_REASONS.failed],
    [{ phase: 'computing' }, EXPORT_REASONS.running, EXPORT_REASONS.running],
    [{ pair: 'other' }, EXPORT_REASONS.unsupported, EXPORT_REASONS.unsupported],
    [{ pair: 'native' }, EXPORT_REASONS.native, EXPORT_REASONS.native],
    [{ profileApplied: true }, null, EXPORT_REASONS.patchWithProfile],
  ])('%j: reports %s, patch %s', (over, report, patch) => {
    expect(reportDisabledReason(state(over))).toBe(report);
    expect(patchDisabledReason(state(over))).toBe(patch);
  });
});
