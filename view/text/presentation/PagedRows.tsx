// Rows of a paged source in the diff view's row types and styles: line
// numbers, markers, syntax colours and inline marks inside a modified pair,
// computed only for the rows being drawn.

import { memo } from 'react';
import { DiffLineContent } from './DiffLineContent';
import type { Side } from './diffSides';
import { inlineRangesFor } from './inlineMarks';
import type { SyntaxLanguage } from './languages';
import type { SyntaxToken } from './lineSegments';
import type { ScreenRow } from './rowSource';
import {
  decoratedRowClass,
  useScreenDecorations,
  type ScreenDecorations,
} from './screenDecorations';
import { occurrences } from './sourceSearchText';
import { tokenizeLine } from './syntaxHighlighter';

/** Spans of a line drawn apart from its text (stand-ins for bytes that are no characters). */
export type TokenMarks = (
  tokens: readonly SyntaxToken[] | null,
  row: ScreenRow,
  side: Side,
) => readonly SyntaxToken[] | null;

export interface RowLook {
  readonly showInlineDiff: boolean;
  readonly showWhitespace: boolean;
  readonly languages: Readonly<Record<Side, SyntaxLanguage | null>>;
  readonly syntaxVersion: number;
  /** The search query, marked on the drawn rows. */
  readonly query: string;
  readonly caseSensitive: boolean;
  /** The row and side of the search hit the user is on. */
  readonly activeHit: { readonly position: number; readonly side: Side } | null;
  readonly activeChange: number | null;
  readonly marks: TokenMarks | null;
}

export const TRUNCATED_NOTE = '（長い行のため途中まで表示）';

function Line(props: {
  row: ScreenRow;
  side: Side;
  position: number;
  content: string;
  truncated: boolean;
  look: RowLook;
}) {
  const { row, side, content, look } = props;
  const language = look.languages[side];
  const active =
    look.activeHit !== null &&
    look.activeHit.position === props.position &&
    look.activeHit.side === side;
  const hits = occurrences(content, look.query, look.caseSensitive).map((hit, i) => ({
    ...hit,
    active: active && i === 0,
  }));
  const tokens = language === null ? null : tokenizeLine(language, content);
  return (
    <div role="cell" className="kv-diff-code">
      <DiffLineContent
        content={content}
        tokens={look.marks === null ? tokens : look.marks(tokens, row, side)}
        inline={inlineRangesFor(row, side, look.showInlineDiff)}
        hits={hits}
        showWhitespace={look.showWhitespace}
        markTone={side === 'left' ? 'removed' : 'added'}
      />
      {props.truncated && <span className="native-truncated">{TRUNCATED_NOTE}</span>}
    </div>
  );
}

function Gutter(props: {
  line: number | null;
  second?: boolean;
  side: Side;
  row: ScreenRow;
  decorations: ScreenDecorations;
}) {
  const { line, side } = props;
  const gutter = props.decorations.gutter;
  const content = gutter?.(side, props.row);
  // A split row's slot is a cell of its own beside the number, as on the small screen.
  const own = gutter !== undefined && props.row.side === null;
  return (
    <>
      <div
        role="cell"
        className={`kv-diff-gutter${props.second ? ' kv-diff-gutter--second' : ''}`}
        data-side={line === null ? undefined : side}
        data-line={line ?? undefined}
      >
        {line ?? ''}
        {own ? null : content}
      </div>
      {own && (
        <div role="cell" className="kv-diff-gutter-slot">
          {content}
        </div>
      )}
    </>
  );
}

function splitMarker(type: ScreenRow['type'], pane: Side): string {
  if (pane === 'left') return type === 'removed' || type === 'modified' ? '−' : '';
  return type === 'added' || type === 'modified' ? '+' : '';
}

export interface PagedRowProps {
  readonly position: number;
  readonly row: ScreenRow | undefined;
  readonly pane: Side | null;
  readonly look: RowLook;
  /** The row's height while lines wrap, once both sides were measured. */
  readonly height?: number | undefined;
}

function PagedRowImpl({ position, row, pane, look, height }: PagedRowProps) {
  const decorations = useScreenDecorations();
  const style = height === undefined ? undefined : { height };
  if (row === undefined) {
    return (
      <div
        role="row"
        aria-rowindex={position + 1}
        className="kv-diff-row native-row--pending"
        data-position={position}
        style={style}
      >
        <div role="cell" className="kv-diff-gutter" />
        <div role="cell" className="kv-diff-code native-pending">
          …
        </div>
      </div>
    );
  }
  const changed = look.activeChange === position ? ' is-active-hunk' : '';
  const extra = decoratedRowClass(decorations, row, pane);
  if (pane === null) {
    const side: Side = row.side ?? 'left';
    const content = side === 'left' ? row.leftContent : row.rightContent;
    // A unified entry of a modified row is drawn as the removed or added line it is.
    const shown = row.type === 'modified' ? (side === 'left' ? 'removed' : 'added') : row.type;
    const type = row.side === null && shown === 'modified' ? 'equal' : shown;
    const marker = type === 'removed' ? '−' : type === 'added' ? '+' : '';
    return (
      <div
        role="row"
        aria-rowindex={position + 1}
        className={`kv-diff-row kv-diff-row--${type}${changed}${extra}`}
        data-row={position}
        data-position={position}
        style={style}
      >
        <Gutter
          line={type === 'added' ? null : row.leftLineNo}
          side="left"
          row={row}
          decorations={decorations}
        />
        <Gutter
          line={type === 'removed' ? null : row.rightLineNo}
          second
          side="right"
          row={row}
          decorations={decorations}
        />
        <div role="cell" className="kv-diff-marker">
          {marker}
        </div>
        {content === null ? (
          <div role="cell" className="kv-diff-code kv-diff-code--empty" />
        ) : (
          <Line
            row={row}
            side={side}
            position={position}
            content={content}
            truncated={(side === 'left' ? row.leftTruncated : row.rightTruncated) ?? false}
            look={look}
          />
        )}
      </div>
    );
  }
  const lineNo = pane === 'left' ? row.leftLineNo : row.rightLineNo;
  const content = pane === 'left' ? row.leftContent : row.rightContent;
  return (
    <div
      role="row"
      aria-rowindex={position + 1}
      className={`kv-diff-row kv-diff-row--${row.type}${changed}${extra}${content === null ? ' is-placeholder' : ''}`}
      data-row={position}
      data-position={position}
      style={style}
    >
      <Gutter line={lineNo} side={pane} row={row} decorations={decorations} />
      <div role="cell" className="kv-diff-marker">
        {splitMarker(row.type, pane)}
      </div>
      {content === null ? (
        <div role="cell" className="kv-diff-code kv-diff-code--empty" />
      ) : (
        <Line
          row={row}
          side={pane}
          position={position}
          content={content}
          truncated={(pane === 'left' ? row.leftTruncated : row.rightTruncated) ?? false}
          look={look}
        />
      )}
    </div>
  );
}

export const PagedRow = memo(PagedRowImpl);
