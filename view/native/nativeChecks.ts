// The rules a native summary and a page of rows must keep before the view
// trusts them. A broken rule is the engine and the view disagreeing, so the
// comparison fails with the rule's message instead of showing wrong rows.

import type { z } from 'zod';
import {
  pageSchema,
  summarySchema,
  type NativeLayout,
  type NativePage,
  type NativeSummary,
} from './nativeSchemas';

/** A native answer that does not fit its shape or its rules; the message is the user's. */
export class NativeResultError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'NativeResultError';
  }
}

export const INVALID_ANSWER = 'ネイティブエンジンの応答が不正です';

function parseShape<T>(schema: z.ZodType<T>, value: unknown, what: string): T {
  const parsed = schema.safeParse(value);
  if (parsed.success) return parsed.data;
  const issue = parsed.error.issues[0];
  const path = issue === undefined ? '' : issue.path.join('.');
  throw new NativeResultError(`${INVALID_ANSWER}（${what}${path ? ` ${path}` : ''}）`);
}

const sum = (values: readonly number[]) => values.reduce((a, b) => a + b, 0);

/** Every broken rule of a summary, in the order the user should read them. */
export function summaryIssues(summary: NativeSummary): string[] {
  const issues: string[] = [];
  const { stats } = summary;
  if (stats.added + stats.removed + stats.modified + stats.unchanged !== stats.total) {
    issues.push('統計の合計がtotalと一致しません');
  }
  if (stats.total !== summary.splitRowCount) issues.push('統計のtotalがsplit行数と一致しません');
  if (summary.changeCount > summary.splitRowCount) {
    issues.push('変更数はsplit行数以下である必要があります');
  }
  if (sum(summary.splitChangeBuckets) !== summary.changeCount) {
    issues.push('split bucket合計が変更数と一致しません');
  }
  if (sum(summary.unifiedChangeBuckets) !== summary.changeCount) {
    issues.push('unified bucket合計が変更数と一致しません');
  }
  return issues;
}

export function readSummary(value: unknown, sessionId: string): NativeSummary {
  const summary = parseShape(summarySchema, value, 'summary');
  if (summary.sessionId !== sessionId) {
    throw new NativeResultError('summaryのsessionIdが要求と一致しません');
  }
  const issues = summaryIssues(summary);
  if (issues.length > 0) throw new NativeResultError(issues.join('、'));
  return summary;
}

export function rowCountOf(summary: NativeSummary, layout: NativeLayout): number {
  return layout === 'split' ? summary.splitRowCount : summary.unifiedRowCount;
}

/** Checks a page against the range it was asked for and the layout's row count. */
export function readPage(value: unknown, start: number, total: number): NativePage {
  const page = parseShape(pageSchema, value, 'page');
  if (page.total !== total) throw new NativeResultError('pageのtotalが行数と一致しません');
  if (page.start !== Math.min(start, total) || page.end < page.start || page.end > total) {
    throw new NativeResultError('page範囲が要求と一致しません');
  }
  if (page.rows.length !== page.end - page.start) {
    throw new NativeResultError('page範囲と行数が一致しません');
  }
  if (page.hasMore !== page.end < page.total) {
    throw new NativeResultError('hasMoreがpage範囲と一致しません');
  }
  page.rows.forEach((row, i) => {
    if (row.index !== page.start + i)
      throw new NativeResultError('row indexがpage範囲と一致しません');
  });
  // A page that stops short of the end without a row would never move on.
  if (page.rows.length === 0 && page.start < total) {
    throw new NativeResultError('page範囲と行数が一致しません');
  }
  return page;
}
