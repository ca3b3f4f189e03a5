// The merged text: a preview of its lines, or a text editor for changing it
// by hand; clicking the preview opens the editor.

import { Eye, Pencil } from 'lucide-react';
import { useMemo } from 'react';
import type { SyntaxLanguage } from '../presentation/languages';
import { splitLines } from '../core/lines';
import { MergeLinePane, type PaneLine } from './MergeLinePane';
import { CONFLICT_MARKERS, type ConflictSpan } from './threeWayMerge';

export const RESULT_PLACEHOLDER = 'マージ結果がここに表示されます...';
export const CONFLICT_LINE_TITLE = 'クリックでこのコンフリクトの一覧へ移動';

const BREAK = /\r\n|\n|\r/;

/** The lines of the merged text for display, without their breaks. */
export function displayLines(text: string): string[] {
  if (text === '') return [];
  const lines = text.split(BREAK);
  // A final break ends the last line; it opens no line of its own.
  if (/[\r\n]$/.test(text)) lines.pop();
  return lines;
}

/** Conflict blocks still standing in a text: lines that open one. */
export function markerBlockCount(text: string): number {
  let count = 0;
  for (const line of displayLines(text)) if (line === CONFLICT_MARKERS.left) count++;
  return count;
}

/**
 * A text area hands back every break as LF. Lines the edit left as they were
 * (the unchanged lines before and after it) keep their own breaks, lines
 * edited in place keep those of the lines they replace, and new lines take
 * the break of the line before them; a final break is there only when the
 * edited text ends with one.
 */
export function editedKeepingBreaks(edited: string, before: string): string {
  if (!/\r/.test(before)) return edited;
  const old = splitLines(before);
  const lines = edited === '' ? [] : edited.split('\n');
  const finalBreak = edited.endsWith('\n');
  if (finalBreak) lines.pop();
  let prefix = 0;
  while (prefix < lines.length && prefix < old.length && lines[prefix] === old[prefix]!.content) {
    prefix++;
  }
  let suffix = 0;
  while (
    suffix < lines.length - prefix &&
    suffix < old.length - prefix &&
    lines[lines.length - 1 - suffix] === old[old.length - 1 - suffix]!.content
  ) {
    suffix++;
  }
  const middleNew = lines.length - prefix - suffix;
  const middleOld = old.length - prefix - suffix;
  const firstBreak: string = old.find((line) => line.lineBreak !== '')?.lineBreak ?? '\n';
  const out: string[] = [];
  let previous = firstBreak;
  lines.forEach((line, i) => {
    let lineBreak: string;
    if (i < prefix) lineBreak = old[i]!.lineBreak;
    else if (i >= lines.length - suffix)
      lineBreak = old[old.length - (lines.length - i)]!.lineBreak;
    else if (middleNew === middleOld) lineBreak = old[i]!.lineBreak;
    else lineBreak = previous;
    if (lineBreak === '') lineBreak = previous;
    const last = i === lines.length - 1;
    out.push(line, last && !finalBreak ? '' : lineBreak);
    previous = lineBreak;
  });
  return out.join('');
}

export function ResultPane(props: {
  text: string;
  dirty: boolean;
  editing: boolean;
  onEditingChange: (editing: boolean) => void;
  onEdit: (text: string) => void;
  language: SyntaxLanguage | null;
  syntaxVersion: number;
  /** Open conflicts in the text, highlighted and linked to their cards. */
  conflicts?: readonly ConflictSpan[];
  onConflict?: (hunkIndex: number) => void;
}) {
  const { text, editing, conflicts, onConflict } = props;
  const plain = useMemo(() => displayLines(text), [text]);
  const lines = useMemo<PaneLine[]>(() => {
    const out: PaneLine[] = plain.map((line, i) => ({ text: line, lineNo: i + 1, tone: 'plain' }));
    for (const span of conflicts ?? []) {
      const go = onConflict ? () => onConflict(span.hunkIndex) : undefined;
      for (let i = span.startLine; i < span.endLine && i < out.length; i++) {
        out[i] = { ...out[i]!, tone: 'conflict', ...(go ? { onClick: go } : {}) };
      }
    }
    return out;
  }, [plain, conflicts, onConflict]);
  const title = `マージ結果${props.dirty ? ' ✎' : ''}`;
  return (
    <div className="kv-merge-result">
      <div className="kv-merge-result-bar">
        <span className="kv-merge-result-title">{title}</span>
        <button
          type="button"
          className="kv-merge-button kv-merge-button--small"
          title={editing ? 'プレビュー表示' : '結果を編集'}
          onClick={() => props.onEditingChange(!editing)}
        >
          {editing ? <Eye size={13} aria-hidden="true" /> : <Pencil size={13} aria-hidden="true" />}
          {editing ? 'プレビュー' : '編集'}
        </button>
      </div>
      {editing ? (
        <textarea
          className="kv-merge-editor"
          aria-label={title}
          value={text}
          placeholder={RESULT_PLACEHOLDER}
          spellCheck={false}
          autoFocus
          onChange={(event) => props.onEdit(event.target.value)}
        />
      ) : (
        <MergeLinePane
          label={title}
          lines={lines}
          language={props.language}
          syntaxVersion={props.syntaxVersion}
          placeholder={RESULT_PLACEHOLDER}
          onActivate={() => props.onEditingChange(true)}
          bare
        />
      )}
    </div>
  );
}
