// Reader of unified diffs with git extended headers.
//
// The text is walked line by line. A file section opens at "diff --git ",
// "Index: ", "diff" with revision options ("diff -r REV …") or at a "---"
// line followed by "+++" once the current section already has its names or
// hunks. Hunk bodies are read by their announced counts, which is what tells
// a removed line "--- x" from a header: inside a hunk every line is a hunk
// line until both counts are used up. A hunk cut short, or one followed by
// more change lines than it announced, is an error with its line number;
// so is a name header without its partner. Rows are built per file only when
// that file is first shown, so a large patch lists its files at once.

import { cleanPath, gitLineNames, headerDatesEpoch, headerName, plainOrQuoted } from './patchNames';
import { patchFileRows } from './patchRows';
import {
  PatchParseError,
  UNKNOWN_FILE_PATH,
  type ParsedPatch,
  type PatchFile,
  type PatchFileStatus,
  type PatchHunk,
} from './patchTypes';
import type { TextDiffResult } from '../textDiffTypes';

const HUNK_HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;
const REVISION_DIFF = /^diff(?: -r ?\S+)+(?: (.*))?$/;
const BINARY_FILES = /^Binary files (.+) and (.+) differ$/;

// Other diff forms that would otherwise be read as names without hunks, and
// so as files that did not change.
export const COMBINED_DIFF =
  'マージコミットの結合形式（diff --cc）の差分は読み取れません。親コミットとの unified 形式の差分を開いてください';
export const CONTEXT_DIFF =
  'コンテキスト形式（diff -c）の差分は読み取れません。unified 形式（diff -u）の差分を開いてください';

interface Section {
  readonly firstLine: number;
  gitNames: readonly [string, string] | null;
  indexName: string | null;
  /** Raw names of "--- " and "+++ "; undefined while absent. */
  oldHeader: string | undefined;
  newHeader: string | undefined;
  /** The header dated the file at the epoch: missing on that side (diff -N). */
  oldMissing: boolean;
  newMissing: boolean;
  renameFrom: string | null;
  renameTo: string | null;
  copyFrom: string | null;
  copyTo: string | null;
  newFile: boolean;
  deletedFile: boolean;
  oldMode: string | null;
  newMode: string | null;
  binary: boolean;
  binaryNames: readonly [string, string] | null;
  hunks: PatchHunk[];
  added: number;
  removed: number;
}

function newSection(firstLine: number): Section {
  return {
    firstLine,
    gitNames: null,
    indexName: null,
    oldHeader: undefined,
    newHeader: undefined,
    oldMissing: false,
    newMissing: false,
    renameFrom: null,
    renameTo: null,
    copyFrom: null,
    copyTo: null,
    newFile: false,
    deletedFile: false,
    oldMode: null,
    newMode: null,
    binary: false,
    binaryNames: null,
    hunks: [],
    added: 0,
    removed: 0,
  };
}

function statusOf(s: Section, oldPath: string, newPath: string): PatchFileStatus {
  if (s.binary) return 'binary';
  if (s.renameFrom !== null || s.renameTo !== null) return 'renamed';
  if (s.copyFrom !== null || s.copyTo !== null) return 'copied';
  if (s.newFile) return 'added';
  if (s.deletedFile) return 'deleted';
  // Plain diffs say the same with /dev/null on one side.
  if ((s.oldHeader === '/dev/null' || s.oldMissing) && newPath !== '') return 'added';
  if ((s.newHeader === '/dev/null' || s.newMissing) && oldPath !== '') return 'deleted';
  return 'modified';
}

function pathsOf(s: Section): [string, string] {
  const pick = (header: string | undefined, extended: string | null, pair: number): string => {
    if (header !== undefined) return cleanPath(header);
    if (extended !== null) return extended;
    const fromGit = s.gitNames?.[pair] ?? s.binaryNames?.[pair];
    if (fromGit !== undefined) {
      const cleaned = cleanPath(fromGit);
      // A git line names both sides even for an added or deleted file.
      if (pair === 0 && s.newFile) return '';
      if (pair === 1 && s.deletedFile) return '';
      return cleaned;
    }
    return s.indexName ?? '';
  };
  return [
    pick(s.oldHeader, s.renameFrom ?? s.copyFrom, 0),
    pick(s.newHeader, s.renameTo ?? s.copyTo, 1),
  ];
}

function displayPathOf(status: PatchFileStatus, oldPath: string, newPath: string): string {
  if (status === 'renamed' || status === 'copied') return `${oldPath} → ${newPath}`;
  return newPath || oldPath || UNKNOWN_FILE_PATH;
}

class ReadFile implements PatchFile {
  private rows: TextDiffResult | null = null;

  constructor(
    readonly id: string,
    readonly oldPath: string,
    readonly newPath: string,
    readonly status: PatchFileStatus,
    readonly displayPath: string,
    readonly added: number,
    readonly removed: number,
    readonly hunks: readonly PatchHunk[],
    readonly modeChange: PatchFile['modeChange'],
    private readonly lines: readonly string[],
    private readonly stripCr: boolean,
  ) {}

  get isBinary(): boolean {
    return this.status === 'binary';
  }

  get diff(): TextDiffResult {
    this.rows ??= patchFileRows(this.lines, this.hunks, this.stripCr);
    return this.rows;
  }
}

/** Splits at LF; the final LF opens no extra line. */
function patchLines(text: string): string[] {
  const lines = text.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function allLinesEndInCr(lines: readonly string[]): boolean {
  if (lines.length === 0) return false;
  for (const line of lines) if (!line.endsWith('\r')) return false;
  return true;
}

/** Reads a patch; throws `PatchParseError` with the line where it cannot be read. */
export function readPatch(text: string): ParsedPatch {
  const lines = patchLines(text);
  const stripCr = allLinesEndInCr(lines);
  const header = (i: number) => {
    const line = lines[i]!;
    return line.endsWith('\r') ? line.slice(0, -1) : line;
  };
  const sections: Section[] = [];
  let current = null as Section | null;
  // Right after a hunk: a change line here is one more than the hunk announced.
  let afterHunk = false;

  const open = (index: number): Section => {
    current = newSection(index + 1);
    sections.push(current);
    return current;
  };
  const fail = (index: number, reason: string): never => {
    throw new PatchParseError(index + 1, reason);
  };
  const nameOrFail = (index: number, name: string | null): string =>
    name ?? fail(index, 'ファイル名の引用符が閉じていないか、エスケープを読み取れません');

  let i = 0;
  while (i < lines.length) {
    const line = header(i);
    const section: Section | null = current;

    if (
      line.startsWith('diff --cc ') ||
      line.startsWith('diff --combined ') ||
      line.startsWith('@@@ ')
    ) {
      fail(i, COMBINED_DIFF);
    }
    if (line.startsWith('@@ -')) {
      const match = HUNK_HEADER.exec(line);
      if (match === null) fail(i, 'ハンクヘッダーを読み取れません');
      const m = match!;
      const oldCount = m[2] === undefined ? 1 : Number(m[2]);
      const newCount = m[4] === undefined ? 1 : Number(m[4]);
      const target = section ?? open(i);
      let oldLeft = oldCount;
      let newLeft = newCount;
      let j = i + 1;
      while (j < lines.length && (oldLeft > 0 || newLeft > 0)) {
        const body = lines[j]!;
        const marker = body.length === 0 || body === '\r' ? ' ' : body[0];
        if (marker === ' ') {
          if (oldLeft === 0 || newLeft === 0) break;
          oldLeft--;
          newLeft--;
        } else if (marker === '-') {
          if (oldLeft === 0) break;
          oldLeft--;
          target.removed++;
        } else if (marker === '+') {
          if (newLeft === 0) break;
          newLeft--;
          target.added++;
        } else if (marker !== '\\') {
          break;
        }
        j++;
      }
      if (oldLeft > 0 || newLeft > 0) {
        fail(
          j < lines.length ? j : lines.length - 1,
          `ハンクの行数がヘッダーと一致しません（ヘッダー ${i + 1} 行目: 削除側 ${oldCount} 行・追加側 ${newCount} 行の予定に対し、削除側 ${oldCount - oldLeft} 行・追加側 ${newCount - newLeft} 行で終わっています）`,
        );
      }
      while (j < lines.length && lines[j]!.startsWith('\\')) j++;
      target.hunks.push({
        oldStart: Number(m[1]) + (oldCount === 0 ? 1 : 0),
        oldCount,
        newStart: Number(m[3]) + (newCount === 0 ? 1 : 0),
        newCount,
        bodyStart: i + 1,
        bodyEnd: j,
      });
      afterHunk = true;
      i = j;
      continue;
    }

    const isPairStart =
      line.startsWith('--- ') && i + 1 < lines.length && header(i + 1).startsWith('+++ ');
    if (afterHunk) {
      afterHunk = false;
      const extra =
        (line.startsWith('+') || line.startsWith('-') || line.startsWith(' ')) &&
        !isPairStart &&
        line !== '-- ' &&
        !line.startsWith('+++ ');
      if (extra) fail(i, `ハンクにヘッダーより多くの行があります`);
    }

    if (line.startsWith('diff --git ')) {
      const s = open(i);
      s.gitNames = gitLineNames(line.slice('diff --git '.length));
      if (s.gitNames === null) fail(i, 'diff --git 行のファイル名を読み取れません');
    } else if (line.startsWith('Index: ')) {
      open(i).indexName = line.slice('Index: '.length).trim();
    } else if (REVISION_DIFF.test(line)) {
      const rest = REVISION_DIFF.exec(line)![1];
      open(i).indexName = rest === undefined ? null : rest.trim();
    } else if (line.startsWith('--- ')) {
      if (!isPairStart) {
        if (i > 0 && header(i - 1).startsWith('*** ')) fail(i - 1, CONTEXT_DIFF);
        fail(i, '変更前のファイル名（--- 行）の次に変更後のファイル名（+++ 行）がありません');
      }
      const target =
        section === null ||
        section.hunks.length > 0 ||
        section.oldHeader !== undefined ||
        section.binary
          ? open(i)
          : section;
      target.oldHeader = nameOrFail(i, headerName(line.slice(4)));
      target.newHeader = nameOrFail(i + 1, headerName(header(i + 1).slice(4)));
      target.oldMissing = headerDatesEpoch(line.slice(4));
      target.newMissing = headerDatesEpoch(header(i + 1).slice(4));
      i += 2;
      continue;
    } else if (line.startsWith('+++ ')) {
      fail(i, '変更後のファイル名（+++ 行）の前に変更前のファイル名（--- 行）がありません');
    } else if (section !== null && section.hunks.length === 0) {
      readExtendedHeader(section, line, i, nameOrFail);
    } else if (BINARY_FILES.test(line)) {
      const s = open(i);
      s.binary = true;
      const m = BINARY_FILES.exec(line)!;
      s.binaryNames = [m[1]!, m[2]!];
    }
    i++;
  }

  const files: PatchFile[] = [];
  let added = 0;
  let removed = 0;
  for (const s of sections) {
    const [oldPath, newPath] = pathsOf(s);
    if (s.hunks.length === 0 && !s.binary && oldPath === '' && newPath === '') continue;
    const status = statusOf(s, oldPath, newPath);
    const id = `${files.length}:${oldPath}→${newPath}`;
    files.push(
      new ReadFile(
        id,
        oldPath,
        newPath,
        status,
        displayPathOf(status, oldPath, newPath),
        s.added,
        s.removed,
        s.hunks,
        s.oldMode !== null && s.newMode !== null ? { from: s.oldMode, to: s.newMode } : null,
        lines,
        stripCr,
      ),
    );
    added += s.added;
    removed += s.removed;
  }
  return { files, totals: { files: files.length, added, removed } };
}

function readExtendedHeader(
  s: Section,
  line: string,
  index: number,
  nameOrFail: (index: number, name: string | null) => string,
): void {
  const after = (prefix: string) => nameOrFail(index, plainOrQuoted(line.slice(prefix.length)));
  if (line.startsWith('rename from ')) s.renameFrom = after('rename from ');
  else if (line.startsWith('rename to ')) s.renameTo = after('rename to ');
  else if (line.startsWith('copy from ')) s.copyFrom = after('copy from ');
  else if (line.startsWith('copy to ')) s.copyTo = after('copy to ');
  else if (line.startsWith('old mode ')) s.oldMode = line.slice('old mode '.length).trim();
  else if (line.startsWith('new mode ')) s.newMode = line.slice('new mode '.length).trim();
  else if (line.startsWith('new file mode ')) s.newFile = true;
  else if (line.startsWith('deleted file mode ')) s.deletedFile = true;
  else if (line === 'GIT binary patch') s.binary = true;
  else if (BINARY_FILES.test(line)) {
    s.binary = true;
    const m = BINARY_FILES.exec(line)!;
    s.binaryNames = [m[1]!, m[2]!];
  }
}
