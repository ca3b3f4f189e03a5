import { describe, expect, it } from 'vitest';
import type { Change, ComparisonSettings } from '../contract';
import { splitLines } from './core/lines';
import { runTextPrecision } from './precision/textPrecisionEngine';
import { profileRows } from './profileRows';
import { builtInProfiles, textSettings } from './profiles/builtInProfiles';
import type { DiffRow, TextDiffResult } from './textDiffTypes';

// The rows of a profile run must tell the same story as its changes. These
// checks hold for any pair: a line touched by a change never sits in an equal
// row, a modified row has a line some change touches, an equal row carries no highlight, a line alone in an equal row is one
// the profile ignores wholly, and every line of both sides appears once, in
// order.

const PRECISIONS = ['smart', 'word', 'character'] as const;

function run(leftText: string, rightText: string, settings: ComparisonSettings) {
  const { result, projections, projectedChanges } = runTextPrecision({
    schemaVersion: 1,
    leftText,
    rightText,
    settings,
    context: {
      sessionId: 'profile-run-rows',
      leftArtifactId: 'left',
      rightArtifactId: 'right',
      detectedAt: '2026-09-01T00:00:00.000Z',
    },
  });
  const rows = profileRows(leftText, rightText, projections, result.changes, projectedChanges);
  return { rows, changes: result.changes };
}

/** Lines (0-based) of one side that some change range overlaps, break included. */
function touchedLines(text: string, changes: readonly Change[], side: 'left' | 'right') {
  const lines = splitLines(text);
  const touched = new Set<number>();
  for (const change of changes) {
    for (const location of change.locations[side]) {
      if (location.kind !== 'textRange') continue;
      lines.forEach((line, i) => {
        if (line.start < location.endOffset && location.startOffset < line.end) touched.add(i);
      });
    }
  }
  return touched;
}

function invariantProblems(
  leftText: string,
  rightText: string,
  rows: TextDiffResult,
  changes: readonly Change[],
  whollyIgnored: (content: string) => boolean,
): string[] {
  const problems: string[] = [];
  const leftTouched = touchedLines(leftText, changes, 'left');
  const rightTouched = touchedLines(rightText, changes, 'right');
  const order = (pick: (row: DiffRow) => number | null, count: number, side: string) => {
    const seen = rows.lines.map(pick).filter((n) => n !== null);
    if (seen.join() !== Array.from({ length: count }, (_, i) => i + 1).join()) {
      problems.push(`${side} lines out of order: ${seen.join()}`);
    }
  };
  order((row) => row.leftLineNo, splitLines(leftText).length, 'left');
  order((row) => row.rightLineNo, splitLines(rightText).length, 'right');
  rows.lines.forEach((row, index) => {
    const where = `row ${index + 1} (${row.type})`;
    const l = row.leftLineNo === null ? null : row.leftLineNo - 1;
    const r = row.rightLineNo === null ? null : row.rightLineNo - 1;
    const shapeOk =
      row.type === 'added'
        ? l === null && r !== null
        : row.type === 'removed'
          ? l !== null && r === null
          : row.type === 'modified'
            ? l !== null && r !== null
            : l !== null || r !== null;
    if (!shapeOk) problems.push(`${where}: sides do not fit the type`);
    const touched = (l !== null && leftTouched.has(l)) || (r !== null && rightTouched.has(r));
    if (row.type === 'modified' && !touched) {
      problems.push(`${where}: a row is modified where no change says so`);
    }
    if (row.type !== 'equal') return;
    if ((l !== null && leftTouched.has(l)) || (r !== null && rightTouched.has(r))) {
      problems.push(`${where}: a changed line is shown as equal`);
    }
    if ((row.inlineRanges?.left.length ?? 0) + (row.inlineRanges?.right.length ?? 0) > 0) {
      problems.push(`${where}: an equal row is highlighted`);
    }
    if (l === null || r === null) {
      const content = (row.leftContent ?? row.rightContent) as string;
      if (!whollyIgnored(content)) problems.push(`${where}: a one-sided line is shown as equal`);
    }
  });
  const counted = { added: 0, removed: 0, modified: 0, unchanged: 0 };
  for (const row of rows.lines) counted[row.type === 'equal' ? 'unchanged' : row.type]++;
  if (JSON.stringify(rows.stats) !== JSON.stringify({ ...counted, total: rows.lines.length })) {
    problems.push(`stats ${JSON.stringify(rows.stats)} do not count the rows`);
  }
  return problems;
}

function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

/** Every sequence of 1 to `max` lines drawn from `alphabet`. */
function sequences(alphabet: readonly string[], max: number): string[][] {
  const out: string[][] = [];
  let level: string[][] = [[]];
  for (let length = 1; length <= max; length++) {
    level = level.flatMap((prefix) => alphabet.map((line) => [...prefix, line]));
    out.push(...level);
  }
  return out;
}

const asText = (lines: readonly string[], finalBreak = true) =>
  lines.join('\n') + (finalBreak ? '\n' : '');

const never = () => false;

describe('profileRows', () => {
  it.each(PRECISIONS)(
    'agrees with the changes on every pair of 1–4 lines from three lines (%s)',
    (precision) => {
      const settings = textSettings(precision);
      const all = sequences(['今日は晴れ', 'a b', ''], 4);
      const failures: string[] = [];
      for (const left of all) {
        for (const right of all) {
          const [leftText, rightText] = [asText(left), asText(right)];
          const { rows, changes } = run(leftText, rightText, settings);
          const problems = invariantProblems(leftText, rightText, rows, changes, never);
          if (problems.length > 0)
            failures.push(`${JSON.stringify([leftText, rightText])}: ${problems}`);
        }
      }
      expect(failures.slice(0, 5)).toEqual([]);
    },
    // 14,400 runs each.
    60000,
  );

  it.each(PRECISIONS)('agrees with the changes on random pairs (%s)', (precision) => {
    const rnd = random(precision.length * 7919);
    const pool = ['x', 'x y', 'y', '明日は雨', '', '  ', 'x\r', 'é', 'e\u0301'];
    const plain = textSettings(precision);
    const ignoring: ComparisonSettings = {
      ...plain,
      ignore: { ...plain.ignore, whitespace: 'all', ignoreBlankLines: true, ignoreCase: true },
    };
    const blank = (content: string) => /^[ \t]*$/.test(content);
    const failures: string[] = [];
    for (let t = 0; t < 1500; t++) {
      const make = () =>
        Array.from(
          { length: Math.floor(rnd() * 7) },
          () => pool[Math.floor(rnd() * pool.length)] as string,
        );
      const leftText = asText(make(), rnd() < 0.7);
      const rightText = asText(make(), rnd() < 0.7);
      const withIgnoring = rnd() < 0.5;
      const { rows, changes } = run(leftText, rightText, withIgnoring ? ignoring : plain);
      const problems = invariantProblems(
        leftText,
        rightText,
        rows,
        changes,
        withIgnoring ? blank : never,
      );
      if (problems.length > 0) {
        failures.push(`${JSON.stringify([leftText, rightText, withIgnoring])}: ${problems}`);
      }
    }
    expect(failures.slice(0, 5)).toEqual([]);
  });

  it('puts the inserted lines where the strategy found them', () => {
    const smart = builtInProfiles().find((p) => p.settings.precision === 'smart');
    const { rows } = run('今日は晴れ\n', '明日は雨\n今日は晴れ\n今日は晴れ\n', smart!.settings);
    expect(rows.lines.map((row) => [row.type, row.leftLineNo, row.rightLineNo])).toEqual([
      ['added', null, 1],
      ['added', null, 2],
      ['equal', 1, 3],
    ]);
    const blanks = run('a\n\nb\n', 'a\nb\n\n', textSettings('smart')).rows;
    expect(blanks.lines.map((row) => row.type)).toEqual(['equal', 'removed', 'equal', 'added']);
    expect(blanks.stats).toEqual({ added: 1, removed: 1, modified: 0, unchanged: 2, total: 4 });
  });

  it('gives no rows for empty inputs even when a rule writes text into them', () => {
    const base = textSettings('word');
    const settings: ComparisonSettings = {
      ...base,
      normalizationRules: [
        {
          kind: 'regexReplace',
          id: 'start',
          name: 'start',
          enabled: true,
          pattern: '^',
          flags: '',
          replacement: 'X',
        },
      ],
    };
    expect(run('', '', settings).rows.lines).toEqual([]);
  });
});
