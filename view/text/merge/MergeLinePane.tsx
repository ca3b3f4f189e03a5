// A pane of lines of a merge: only the lines in view are in the document
// (20-pixel lines, 30 lines above and below, 180 before the first
// measurement), spacers stand for the rest.

import {
  useCallback,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type Ref,
} from 'react';
import type { SyntaxLanguage } from '../presentation/languages';
import { CodeLine } from './CodeLine';

export const MERGE_LINE_HEIGHT = 20;
export const MERGE_OVERSCAN = 30;
export const MERGE_UNMEASURED_LINES = 180;

export type LineTone = 'plain' | 'selected' | 'changed' | 'conflict';

export interface PaneLine {
  readonly text: string;
  readonly lineNo: number | null;
  readonly tone: LineTone;
  /** A line that leads somewhere (an open conflict's card) instead of opening the editor. */
  readonly onClick?: () => void;
}

export interface PaneHandle {
  /** Scrolls so that `index` sits `offsetPx` below the top (never above 0). */
  scrollToLine(index: number, offsetPx?: number): void;
}

export function lineWindow(count: number, scrollTop: number, viewport: number | null) {
  if (viewport === null) return { start: 0, end: Math.min(count, MERGE_UNMEASURED_LINES) };
  const first = Math.floor(Math.max(0, scrollTop) / MERGE_LINE_HEIGHT);
  const inView = Math.ceil(viewport / MERGE_LINE_HEIGHT) + 1;
  return {
    start: Math.min(count, Math.max(0, first - MERGE_OVERSCAN)),
    end: Math.min(count, first + inView + MERGE_OVERSCAN),
  };
}

export interface MergeLinePaneProps {
  readonly label: string;
  readonly lines: readonly PaneLine[];
  readonly language: SyntaxLanguage | null;
  readonly syntaxVersion: number;
  readonly placeholder?: string;
  readonly onActivate?: () => void;
  readonly handle?: Ref<PaneHandle>;
  /** Leaves the header to the caller. */
  readonly bare?: boolean;
}

export function MergeLinePane(props: MergeLinePaneProps) {
  const { lines, language, syntaxVersion } = props;
  const element = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState<number | null>(null);

  const measure = useCallback(() => {
    const el = element.current;
    if (el !== null && el.clientHeight > 0) setViewport(el.clientHeight);
  }, []);
  useLayoutEffect(() => {
    measure();
    const el = element.current;
    if (el === null || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [measure]);

  useImperativeHandle(
    props.handle,
    () => ({
      scrollToLine(index, offsetPx = 60) {
        const el = element.current;
        if (el === null) return;
        const top = Math.max(0, index * MERGE_LINE_HEIGHT - offsetPx);
        el.scrollTop = top;
        setScrollTop(top);
      },
    }),
    [],
  );

  const win = lineWindow(lines.length, scrollTop, viewport);
  const shown = lines.slice(win.start, win.end);
  return (
    <section className="kv-merge-pane">
      {props.bare !== true && <header className="kv-merge-pane-header">{props.label}</header>}
      {/* The lines scroll here, so the keyboard must be able to reach them: a
          named region in the order of the keyboard, or the pane's button. */}
      <div
        ref={element}
        className="kv-merge-pane-scroll"
        onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
        onClick={props.onActivate}
        role={props.onActivate ? 'button' : 'region'}
        aria-label={props.onActivate ? undefined : props.label}
        tabIndex={0}
        onKeyDown={
          props.onActivate
            ? (event) => {
                if (event.key === 'Enter') props.onActivate!();
              }
            : undefined
        }
      >
        {lines.length === 0 && props.placeholder !== undefined ? (
          <p className="kv-merge-placeholder">{props.placeholder}</p>
        ) : (
          <div
            className="kv-merge-lines"
            style={{
              height: lines.length * MERGE_LINE_HEIGHT,
              paddingTop: win.start * MERGE_LINE_HEIGHT,
            }}
          >
            {shown.map((line, i) => (
              <div
                key={win.start + i}
                className={`kv-merge-line kv-merge-line--${line.tone}`}
                data-line-index={win.start + i}
                {...(line.onClick
                  ? {
                      title: 'クリックでこのコンフリクトの一覧へ移動',
                      onClick: (event: React.MouseEvent) => {
                        event.stopPropagation();
                        line.onClick!();
                      },
                    }
                  : {})}
              >
                <span className="kv-merge-line-no">{line.lineNo ?? ''}</span>
                <span className="kv-merge-line-text">
                  <CodeLine text={line.text} language={language} syntaxVersion={syntaxVersion} />
                </span>
              </div>
            ))}
          </div>
        )}
      </div>
    </section>
  );
}
