// The rules a native summary and a page of rows must keep before the view
// trusts them. The bridge checks each answer on its own; here it is checked
// against what was asked (the session, the range, the layout's row count). A
// broken rule is the engine and the view disagreeing, so the comparison fails
// with the rule's message instead of showing wrong rows.

import type { z } from 'zod';
import {
  comparisonSummarySchema,
  diffPageSchema,
  type ComparisonSummary,
  type DiffPage,
  type Layout,
} from './nativeCommands';

/** A native answer that does not fit its shape or its rules; the message is the user's. */
export class NativeResultError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'NativeResultError';
  }
}

export const INVALID_ANSWER = 'ネイティブエンジンの応答が不正です';

function parseWhole<T>(schema: z.ZodType<T>, value: unknown, what: string): T {
  const parsed = schema.safeParse(value);
  if (parsed.success) return parsed.data;
  const custom = parsed.error.issues.filter((i) => i.code === 'custom').map((i) => i.message);
  if (custom.length > 0) throw new NativeResultError(custom.join('、'));
  const path = parsed.error.issues[0]?.path.join('.') ?? '';
  throw new NativeResultError(`${INVALID_ANSWER}（${what}${path ? ` ${path}` : ''}）`);
}

export function readSummary(value: unknown, sessionId: string): ComparisonSummary {
  const summary = parseWhole(comparisonSummarySchema, value, 'summary');
  if (summary.sessionId !== sessionId) {
    throw new NativeResultError('summaryのsessionIdが要求と一致しません');
  }
  if (summary.stats.total !== summary.splitRowCount) {
    throw new NativeResultError('統計のtotalがsplit行数と一致しません');
  }
  return summary;
}

export function rowCountOf(summary: ComparisonSummary, layout: Layout): number {
  return layout === 'split' ? summary.splitRowCount : summary.unifiedRowCount;
}

/** Checks a page against the range it was asked for and the layout's row count. */
export function readPage(value: unknown, start: number, total: number): DiffPage {
  const page = parseWhole(diffPageSchema, value, 'page');
  if (page.total !== total) throw new NativeResultError('pageのtotalが行数と一致しません');
  if (page.start !== Math.min(start, total)) {
    throw new NativeResultError('page範囲と行数が一致しません');
  }
  // A page that stops short of the end without a row would never move on.
  if (page.rows.length === 0 && page.start < total) {
    throw new NativeResultError('page範囲と行数が一致しません');
  }
  return page;
}
