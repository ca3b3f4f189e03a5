// One line's text with its syntax colours, change marks, search marks and
// whitespace glyphs, built as elements from offsets into the plain content.

import type { CSSProperties, ReactNode } from 'react';
import type { InlineRange } from '../textDiffTypes';
import {
  buildLineTree,
  whitespaceGlyphRuns,
  type LineLeaf,
  type SearchMark,
  type SyntaxToken,
} from './lineSegments';

export interface DiffLineContentProps {
  readonly content: string;
  readonly tokens: readonly SyntaxToken[] | null;
  readonly inline: readonly InlineRange[];
  readonly hits: readonly SearchMark[];
  readonly showWhitespace: boolean;
  /** Colour family of the inline marks. */
  readonly markTone: 'removed' | 'added';
}

function leafStyle(leaf: LineLeaf): CSSProperties | undefined {
  if (leaf.color === undefined && !leaf.fontStyle) return undefined;
  const style: CSSProperties = {};
  if (leaf.color !== undefined) style.color = leaf.color;
  const bits = leaf.fontStyle ?? 0;
  if (bits & 1) style.fontStyle = 'italic';
  if (bits & 2) style.fontWeight = 'bold';
  const lines = [bits & 4 ? 'underline' : '', bits & 8 ? 'line-through' : ''].filter(Boolean);
  if (lines.length > 0) style.textDecoration = lines.join(' ');
  return style;
}

function leafText(text: string, showWhitespace: boolean): ReactNode {
  if (!showWhitespace) return text;
  return whitespaceGlyphRuns(text).map((run, i) => {
    if (run.kind === 'text') return run.text;
    if (run.kind === 'space') {
      return (
        <span key={i} className="kv-ws kv-ws--space">
          {run.text}
        </span>
      );
    }
    // One element per tab so that each keeps a tab's width.
    return Array.from(run.text, (glyph, k) => (
      <span key={`${i}:${k}`} className="kv-ws kv-ws--tab">
        {glyph}
      </span>
    ));
  });
}

export function DiffLineContent(props: DiffLineContentProps) {
  const { content, showWhitespace } = props;
  const tree = buildLineTree(content.length, props.inline, props.hits, props.tokens);
  return (
    <>
      {tree.map((outer) => {
        const runs = outer.runs.map((run) => {
          const leaves = run.leaves.map((leaf) => {
            const text = leafText(content.slice(leaf.start, leaf.end), showWhitespace);
            const style = leafStyle(leaf);
            return style === undefined && !showWhitespace ? (
              text
            ) : (
              <span key={leaf.start} style={style}>
                {text}
              </span>
            );
          });
          if (run.search === 'none') return <span key={run.start}>{leaves}</span>;
          return (
            <mark
              key={run.start}
              className={run.search === 'active' ? 'kv-hit kv-hit--active' : 'kv-hit'}
              data-active-hit={run.search === 'active' ? '' : undefined}
            >
              {leaves}
            </mark>
          );
        });
        return outer.changed ? (
          <mark key={outer.start} className={`kv-inline kv-inline--${props.markTone}`}>
            {runs}
          </mark>
        ) : (
          <span key={outer.start}>{runs}</span>
        );
      })}
    </>
  );
}
