// The merged text: a preview of its lines, or a text editor for changing it
// by hand; clicking the preview opens the editor.

import { Eye, Pencil } from 'lucide-react';
import { useMemo } from 'react';
import type { SyntaxLanguage } from '../presentation/languages';
import { MergeLinePane, type PaneLine } from './MergeLinePane';

export const RESULT_PLACEHOLDER = 'マージ結果がここに表示されます...';

export function ResultPane(props: {
  text: string;
  dirty: boolean;
  editing: boolean;
  onEditingChange: (editing: boolean) => void;
  onEdit: (text: string) => void;
  language: SyntaxLanguage | null;
  syntaxVersion: number;
}) {
  const { text, editing } = props;
  const lines = useMemo<PaneLine[]>(
    () =>
      text === ''
        ? []
        : text
            .replace(/\n$/, '')
            .split('\n')
            .map((line, i) => ({ text: line, lineNo: i + 1, tone: 'plain' })),
    [text],
  );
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
