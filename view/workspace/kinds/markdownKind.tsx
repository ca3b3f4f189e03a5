// Two Markdown texts: the line diff, the two documents rendered side by
// side, or both one above the other.

import { useState } from 'react';
import { MarkdownRenderedComparison } from '../../text/markdown/MarkdownRenderedComparison';
import { isMarkdownName, type MarkdownViewMode } from '../../text/markdown/markdownModes';
import { MarkdownToolbar } from '../../text/markdown/MarkdownToolbar';
import { TextDiffResults } from './TextDiffResults';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { both, isViewTextPair } from '../model/pairFacts';
import { textDiffJob } from './textDiffJob';
import { WhitespaceOption } from './textKind';

function MarkdownResults({ workspace }: KindViewProps) {
  const [mode, setMode] = useState<MarkdownViewMode>('source');
  const [mermaid, setMermaid] = useState(false);
  const rendered = (
    <MarkdownRenderedComparison
      leftText={workspace.leftFile.content}
      rightText={workspace.rightFile.content}
      leftName={workspace.leftFile.filename}
      rightName={workspace.rightFile.filename}
      mermaid={mermaid}
    />
  );
  return (
    <div className="results-body">
      <MarkdownToolbar
        mode={mode}
        onModeChange={setMode}
        mermaid={mermaid}
        onMermaidChange={setMermaid}
      />
      {mode === 'source' && <TextDiffResults workspace={workspace} />}
      {mode === 'rendered' && rendered}
      {mode === 'split' && (
        <>
          <section className="kv-md-section" aria-label="ソース差分">
            <h3 className="kv-md-section-title">ソース差分</h3>
            <TextDiffResults workspace={workspace} />
          </section>
          <section className="kv-md-section" aria-label="レンダリング比較">
            <h3 className="kv-md-section-title">レンダリング比較</h3>
            {rendered}
          </section>
        </>
      )}
    </div>
  );
}

export const markdownKind: ComparisonKindEntry = {
  id: 'markdown',
  modes: ['diff'],
  applies: (w) => isViewTextPair(w) && both(w, (f) => isMarkdownName(f.filename)),
  View: MarkdownResults,
  HeaderOptions: WhitespaceOption,
  job: textDiffJob,
};
