// Two texts written as a unified diff with 3 lines of context, so that
// `patch` or `git apply` on the left text gives the right text back byte for
// byte. The patch is made from the texts as they are, never from a
// comparison that ignored something: those tools split lines at LF only and
// take every other byte, CR included, as part of the line. So the texts are
// split the same way here and each line is written with exactly its bytes;
// a CR LF line changed to LF, a lone CR, a mixed file and a missing final
// newline all come out as the tools expect them.

import { internPair } from '../core/intern';
import { alignMatchable } from '../core/matchableLines';

export const PATCH_CONTEXT = 3;
const NO_NEWLINE = '\\ No newline at end of file\n';

/** The lines of a text as the patch tools see them: each with its LF, the last maybe without. */
export function patchLines(text: string): string[] {
  const lines: string[] = [];
  let start = 0;
  for (;;) {
    const lf = text.indexOf('\n', start);
    if (lf < 0) break;
    lines.push(text.slice(start, lf + 1));
    start = lf + 1;
  }
  if (start < text.length) lines.push(text.slice(start));
  return lines;
}

/** A run of changed lines: the left lines [leftStart, leftEnd) became the right lines [rightStart, rightEnd). */
interface ChangeBlock {
  readonly leftStart: number;
  readonly leftEnd: number;
  readonly rightStart: number;
  readonly rightEnd: number;
}

function changeBlocks(left: readonly string[], right: readonly string[]): ChangeBlock[] {
  const ids = internPair(left, right);
  const outcome = alignMatchable(ids.left, ids.right);
  if (outcome.kind !== 'done') throw new Error('unbounded line alignment stopped early');
  const blocks: ChangeBlock[] = [];
  const runs = outcome.runs;
  for (let r = 0; r < runs.length; r++) {
    const first = runs[r]!;
    if (first.op === 'equal') continue;
    let removed = 0;
    let added = 0;
    for (; r < runs.length && runs[r]!.op !== 'equal'; r++) {
      if (runs[r]!.op === 'delete') removed += runs[r]!.length;
      else added += runs[r]!.length;
    }
    r--;
    blocks.push({
      leftStart: first.leftStart,
      leftEnd: first.leftStart + removed,
      rightStart: first.rightStart,
      rightEnd: first.rightStart + added,
    });
  }
  return blocks;
}

function pushLine(out: string[], prefix: string, line: string): void {
  out.push(prefix, line);
  if (!line.endsWith('\n')) out.push('\n', NO_NEWLINE);
}

const isControl = (c: string) => {
  const code = c.charCodeAt(0);
  return code < 0x20 || code === 0x7f;
};
const C_ESCAPES: Readonly<Record<string, string>> = {
  '\u0007': '\\a',
  '\b': '\\b',
  '\t': '\\t',
  '\n': '\\n',
  '\v': '\\v',
  '\f': '\\f',
  '\r': '\\r',
  '"': '\\"',
  '\\': '\\\\',
};

/** A path in double quotes with C escapes, as git writes names holding control characters. */
function quotedPath(path: string): string {
  let escaped = '';
  for (const c of path) {
    if (c === '"' || c === '\\' || isControl(c)) {
      escaped += C_ESCAPES[c] ?? `\\${c.charCodeAt(0).toString(8).padStart(3, '0')}`;
    } else escaped += c;
  }
  return `"${escaped}"`;
}

/**
 * A name as a header line carries it behind its prefix. A name holding a tab
 * or a line break would end the header early, so it is quoted, which GNU
 * patch and git apply both read; otherwise GNU patch ends a name at white
 * space unless a tab (where a time stamp would follow) ends it first.
 */
const headerName = (prefix: string, name: string) => {
  if ([...name].some(isControl)) return quotedPath(prefix + name);
  return /\s/.test(name) ? `${prefix}${name}\t` : prefix + name;
};

/** The hunk header's start: the first line, or the lines before an empty range. */
const hunkStart = (start: number, count: number) => (count === 0 ? start : start + 1);

export function exportPatch(
  leftText: string,
  rightText: string,
  leftName: string,
  rightName: string,
  context = PATCH_CONTEXT,
): string {
  const left = patchLines(leftText);
  const right = patchLines(rightText);
  const blocks = changeBlocks(left, right);
  const out: string[] = [
    `--- ${headerName('a/', leftName)}\n`,
    `+++ ${headerName('b/', rightName)}\n`,
  ];
  for (let b = 0; b < blocks.length;) {
    // Blocks whose context windows overlap or touch share one hunk.
    let last = b;
    while (
      last + 1 < blocks.length &&
      blocks[last + 1]!.leftStart - blocks[last]!.leftEnd <= 2 * context
    ) {
      last++;
    }
    const first = blocks[b]!;
    const end = blocks[last]!;
    const leftStart = Math.max(0, first.leftStart - context);
    const leftEnd = Math.min(left.length, end.leftEnd + context);
    const rightStart = first.rightStart - (first.leftStart - leftStart);
    const rightEnd = end.rightEnd + (leftEnd - end.leftEnd);
    const leftCount = leftEnd - leftStart;
    const rightCount = rightEnd - rightStart;
    out.push(
      `@@ -${hunkStart(leftStart, leftCount)},${leftCount} +${hunkStart(rightStart, rightCount)},${rightCount} @@\n`,
    );
    let at = leftStart;
    for (let i = b; i <= last; i++) {
      const block = blocks[i]!;
      for (; at < block.leftStart; at++) pushLine(out, ' ', left[at]!);
      for (let l = block.leftStart; l < block.leftEnd; l++) pushLine(out, '-', left[l]!);
      for (let r = block.rightStart; r < block.rightEnd; r++) pushLine(out, '+', right[r]!);
      at = block.leftEnd;
    }
    for (; at < leftEnd; at++) pushLine(out, ' ', left[at]!);
    b = last + 1;
  }
  return out.join('');
}

/** Slashes and backslashes become "_"; an empty name stands as "(untitled)". */
export function safeFileNamePart(name: string): string {
  return (name === '' ? '(untitled)' : name).replace(/[/\\]/g, '_');
}

export function patchFileName(leftName: string, rightName: string): string {
  return `${safeFileNamePart(leftName)}_vs_${safeFileNamePart(rightName)}.patch`;
}
