// Rows of a native result in the diff view's row types and styles: line
// numbers, markers, syntax colours and inline marks inside a modified pair,
// computed only for the rows being drawn.

import { memo } from 'react';
import { DiffLineContent } from '../text/presentation/DiffLineContent';
import { inlineRangesFor } from '../text/presentation/inlineMarks';
import type { SyntaxLanguage } from '../text/presentation/languages';
import { tokenizeLine } from '../text/presentation/syntaxHighlighter';
import type { DiffPageRow } from './nativeCommands';
import { withInvalidByteMarks } from './nativeEncoding';
import { occurrences } from './nativeSearch';

export type PaneSide = 'left' | 'right';

export interface RowLook {
  readonly showInlineDiff: boolean;
  readonly showWhitespace: boolean;
  readonly languages: Readonly<Record<PaneSide, SyntaxLanguage | null>>;
  readonly syntaxVersion: number;
  /** The search query, marked on the drawn rows. */
  readonly query: string;
  readonly caseSensitive: boolean;
  /** The row and side of the search hit the user is on. */
  readonly activeHit: { readonly position: number; readonly side: PaneSide } | null;
  readonly activeChange: number | null;
}

export const TRUNCATED_NOTE = '（長い行のため途中まで表示）';

function Line(props: {
  row: DiffPageRow;
  side: PaneSide;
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
  return (
    <div role="cell" className="kv-diff-code">
      <DiffLineContent
        content={content}
        tokens={withInvalidByteMarks(
          language === null ? null : tokenizeLine(language, content),
          side === 'left' ? row.leftInvalid : row.rightInvalid,
        )}
        inline={inlineRangesFor(row, side, look.showInlineDiff)}
        hits={hits}
        showWhitespace={look.showWhitespace}
        markTone={side === 'left' ? 'removed' : 'added'}
      />
      {props.truncated && <span className="native-truncated">{TRUNCATED_NOTE}</span>}
    </div>
  );
}

function Gutter({ line, second }: { line: number | null; second?: boolean }) {
  return (
    <div role="cell" className={`kv-diff-gutter${second ? ' kv-diff-gutter--second' : ''}`}>
      {line ?? ''}
    </div>
  );
}

function splitMarker(type: DiffPageRow['type'], pane: PaneSide): string {
  if (pane === 'left') return type === 'removed' || type === 'modified' ? '−' : '';
  return type === 'added' || type === 'modified' ? '+' : '';
}

interface RowProps {
  readonly position: number;
  readonly row: DiffPageRow | undefined;
  readonly pane: PaneSide | null;
  readonly look: RowLook;
}

function NativeRowImpl({ position, row, pane, look }: RowProps) {
  if (row === undefined) {
    return (
      <div role="row" aria-rowindex={position + 1} className="kv-diff-row native-row--pending">
        <div role="cell" className="kv-diff-gutter" />
        <div role="cell" className="kv-diff-code native-pending">
          …
        </div>
      </div>
    );
  }
  const changed = look.activeChange === position ? ' is-active-hunk' : '';
  if (pane === null) {
    const side: PaneSide = row.side ?? 'left';
    const content = side === 'left' ? row.leftContent : row.rightContent;
    const type = row.displayType === 'modified' ? 'equal' : row.displayType;
    const marker = type === 'removed' ? '−' : type === 'added' ? '+' : '';
    return (
      <div
        role="row"
        aria-rowindex={position + 1}
        className={`kv-diff-row kv-diff-row--${type}${changed}`}
        data-row={position}
      >
        <Gutter line={type === 'added' ? null : row.leftLineNo} />
        <Gutter line={type === 'removed' ? null : row.rightLineNo} second />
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
            truncated={side === 'left' ? row.leftTruncated : row.rightTruncated}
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
      className={`kv-diff-row kv-diff-row--${row.type}${changed}${content === null ? ' is-placeholder' : ''}`}
      data-row={position}
    >
      <Gutter line={lineNo} />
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
          truncated={pane === 'left' ? row.leftTruncated : row.rightTruncated}
          look={look}
        />
      )}
    </div>
  );
}

export const NativeRow = memo(NativeRowImpl);
