// The two Markdown documents rendered side by side. The panes scroll
// together by the proportion of their scroll range (and the same horizontal
// offset), and go back to the top whenever a text or a name changes.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import {
  createMarkdownRenderer,
  loadMarkdownLibraries,
  type MarkdownRenderer,
  type RenderedMarkdown,
} from './markdownRenderer';
import { drawDiagrams, handleZoomClick } from './mermaidDiagrams';
import './markdownView.css';

export const EMPTY_MARKDOWN = 'この Markdown は空です。';
export const RENDERER_LOADING = 'レンダリング表示を読み込み中…';

function useRenderer(): MarkdownRenderer | null | 'failed' {
  const [renderer, setRenderer] = useState<MarkdownRenderer | null | 'failed'>(null);
  useEffect(() => {
    let live = true;
    loadMarkdownLibraries().then(
      (libraries) => live && setRenderer(() => createMarkdownRenderer(libraries)),
      () => live && setRenderer('failed'),
    );
    return () => {
      live = false;
    };
  }, []);
  return renderer;
}

export interface MarkdownRenderedComparisonProps {
  readonly leftText: string;
  readonly rightText: string;
  readonly leftName: string;
  readonly rightName: string;
  readonly mermaid: boolean;
}

/** The scroll position of `to` that matches `from` by proportion. */
export function proportionalTop(
  from: { scrollTop: number; scrollHeight: number; clientHeight: number },
  to: { scrollHeight: number; clientHeight: number },
): number {
  const range = from.scrollHeight - from.clientHeight;
  const fraction = range > 0 ? from.scrollTop / range : 0;
  return fraction * Math.max(0, to.scrollHeight - to.clientHeight);
}

function renderSide(
  renderer: MarkdownRenderer | null | 'failed',
  text: string,
  mermaid: boolean,
): RenderedMarkdown | null {
  if (renderer === null || renderer === 'failed' || text.trim() === '') return null;
  const origin = typeof window === 'undefined' ? '' : window.location.origin;
  return renderer(text, { mermaid, origin });
}

function scrollHome(element: HTMLElement | null) {
  if (element === null) return;
  element.scrollTop = 0;
  element.scrollLeft = 0;
}

export function MarkdownRenderedComparison(props: MarkdownRenderedComparisonProps) {
  const { leftText, rightText, leftName, rightName, mermaid } = props;
  const renderer = useRenderer();
  const left = useMemo(
    () => renderSide(renderer, leftText, mermaid),
    [renderer, leftText, mermaid],
  );
  const right = useMemo(
    () => renderSide(renderer, rightText, mermaid),
    [renderer, rightText, mermaid],
  );

  const leftPane = useRef<HTMLDivElement>(null);
  const rightPane = useRef<HTMLDivElement>(null);
  // The pane the user scrolls leads; the other follows without echoing back.
  const following = useRef<HTMLElement | null>(null);
  const onScroll = (from: HTMLElement | null, to: HTMLElement | null) => {
    if (from === null || to === null) return;
    if (following.current === from) {
      following.current = null;
      return;
    }
    const top = proportionalTop(from, to);
    if (Math.abs(to.scrollTop - top) < 1 && to.scrollLeft === from.scrollLeft) return;
    following.current = to;
    to.scrollTop = top;
    to.scrollLeft = from.scrollLeft;
  };

  useLayoutEffect(() => {
    scrollHome(leftPane.current);
    scrollHome(rightPane.current);
  }, [leftText, rightText, leftName, rightName]);

  useEffect(() => {
    if (!mermaid) return;
    const sides = [
      [leftPane.current, left],
      [rightPane.current, right],
    ] as const;
    for (const [element, rendered] of sides) {
      if (element !== null && rendered !== null && rendered.diagrams.length > 0) {
        void drawDiagrams(element, rendered.diagrams);
      }
    }
  }, [left, right, mermaid]);

  if (renderer === null) {
    return (
      <p className="kv-md-loading" role="status">
        {RENDERER_LOADING}
      </p>
    );
  }
  if (renderer === 'failed') {
    return (
      <p className="kv-md-loading" role="alert">
        レンダリング表示を読み込めませんでした。ソース差分で確認してください。
      </p>
    );
  }

  const pane = (
    ref: typeof leftPane,
    other: typeof leftPane,
    label: string,
    name: string,
    rendered: RenderedMarkdown | null,
  ) => (
    <section className="kv-md-pane" aria-label={`${label}: ${name}`}>
      <header className="kv-md-pane-header">
        <span className="kv-md-side">{label}</span>
        <span className="kv-md-name">{name}</span>
      </header>
      <div
        ref={ref}
        className="kv-md-scroll"
        onScroll={() => onScroll(ref.current, other.current)}
        onClick={(event) => {
          if (handleZoomClick(event.target)) return;
          // Links say where they lead but never navigate the window away.
          if (event.target instanceof Element && event.target.closest('a[href]')) {
            event.preventDefault();
          }
        }}
      >
        {rendered === null ? (
          <p className="kv-md-empty">{EMPTY_MARKDOWN}</p>
        ) : (
          <div className="kv-md-body" dangerouslySetInnerHTML={{ __html: rendered.html }} />
        )}
      </div>
    </section>
  );

  return (
    <div className="kv-md-rendered">
      {pane(leftPane, rightPane, '左', leftName, left)}
      {pane(rightPane, leftPane, '右', rightName, right)}
    </div>
  );
}
