import type { ContractIssue, ParseResult } from '../issues';

/** The issues of a parse, or an empty list when it succeeded. */
export function issuesOf<T>(result: ParseResult<T>): readonly ContractIssue[] {
  return result.ok ? [] : result.issues;
}

/** A deep copy to change freely in one test row. */
export function copy<T>(value: T): T {
  return structuredClone(value);
}
