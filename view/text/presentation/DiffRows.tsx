// The rows of one pane: split rows show one side of a result row, unified
// rows one line of the merged listing, fold rows stand for hidden rows.

import { memo, type ReactNode } from 'react';
import type { DiffRow } from '../textDiffTypes';
import type { Side } from './diffSides';
import { gapRowText, type DisplayItem } from './displayItems';
import { hitsForRowSide, type SearchHitList } from './diffSearch';
import { foldRowLabel, foldRowText } from './diffTexts';
import { DiffLineContent } from './DiffLineContent';
import { inlineRangesFor } from './inlineMarks';
import type { SyntaxLanguage } from './languages';
import type { ScreenRow } from './rowSource';
import { decoratedRowClass, useScreenDecorations } from './screenDecorations';
import { tokenizeLine } from './syntaxHighlighter';

/** Hooks on line-number cells, for review comments. */
export interface LineNumberHooks {
  /** Called when a line number is clicked or activated with Enter. */
  readonly onActivate?: (side: Side, line: number, cell: HTMLElement) => void;
  /** Extra content shown in the cell after the number, such as a comment badge. */
  readonly decorate?: (side: Side, line: number) => ReactNode;
}

/** What every row of a render shares; a new object only when something changed. */
export interface RowEnvironment {
  readonly rows: readonly DiffRow[];
  readonly hits: SearchHitList;
  readonly activeHit: number;
  readonly showInlineDiff: boolean;
  readonly showWhitespace: boolean;
  readonly languages: Readonly<Record<Side, SyntaxLanguage | null>>;
  /** Bumps when a grammar finishes loading, so coloured rows render again. */
  readonly syntaxVersion: number;
  readonly lineNumberHooks: LineNumberHooks | undefined;
  readonly onToggleFold: (blockId: string) => void;
}

interface RowProps {
  readonly item: DisplayItem;
  readonly index: number;
  /** The pane's side in split view; null in unified view. */
  readonly pane: Side | null;
  readonly inActiveHunk: boolean;
  readonly env: RowEnvironment;
  /** The row's height when rows differ in height (wrapped lines). */
  readonly height?: number | undefined;
}

const heightStyle = (height: number | undefined) => (height === undefined ? undefined : { height });

function LineNumberCell(props: {
  side: Side;
  line: number | null;
  hooks: LineNumberHooks | undefined;
  className: string;
  row: ScreenRow;
}) {
  const { side, line, hooks } = props;
  const gutter = useScreenDecorations().gutter;
  const content = gutter?.(side, props.row);
  // On a split row the slot (a change's copy arrow) is a cell of its own beside
  // the line number, on every row so the texts stay aligned, and a click meant
  // for the number's comment never takes a change; a unified row keeps it in
  // the number's cell between its two gutters.
  const own = gutter !== undefined && props.row.side === null;
  const inside = own ? null : content;
  const slot = own && (
    <div role="cell" className="kv-diff-gutter-slot">
      {content}
    </div>
  );
  if (line === null) {
    return (
      <>
        <div role="cell" className={props.className}>
          {inside}
        </div>
        {slot}
      </>
    );
  }
  const activate = hooks?.onActivate;
  const number = (
    <div
      role="cell"
      className={props.className}
      data-side={side}
      data-line={line}
      tabIndex={activate ? -1 : undefined}
      onClick={activate ? (e) => activate(side, line, e.currentTarget) : undefined}
      onKeyDown={
        activate
          ? (e) => {
              if (e.key === 'Enter') activate(side, line, e.currentTarget);
            }
          : undefined
      }
    >
      {line}
      {hooks?.decorate?.(side, line)}
      {inside}
    </div>
  );
  return (
    <>
      {number}
      {slot}
    </>
  );
}

function LineCell(props: {
  env: RowEnvironment;
  rowIndex: number;
  side: Side;
  content: string | null;
}) {
  const { env, rowIndex, side, content } = props;
  if (content === null) return <div role="cell" className="kv-diff-code kv-diff-code--empty" />;
  const row = env.rows[rowIndex]!;
  const language = env.languages[side];
  const hits = hitsForRowSide(env.hits, rowIndex, side).map((hit) => ({
    start: hit.start,
    end: hit.end,
    active: hit.index === env.activeHit,
  }));
  return (
    <div role="cell" className="kv-diff-code">
      <DiffLineContent
        content={content}
        tokens={language === null ? null : tokenizeLine(language, content)}
        inline={inlineRangesFor(row, side, env.showInlineDiff)}
        hits={hits}
        showWhitespace={env.showWhitespace}
        markTone={side === 'left' ? 'removed' : 'added'}
      />
    </div>
  );
}

function FoldRow({ item, index, pane, env, height }: RowProps) {
  if (item.kind !== 'fold') return null;
  const count = item.block.end - item.block.start;
  return (
    <div
      role="row"
      aria-rowindex={index + 1}
      className="kv-diff-row kv-diff-fold"
      style={heightStyle(height)}
    >
      <div role="cell" className="kv-diff-fold-cell">
        <button
          type="button"
          className="kv-diff-fold-button"
          aria-expanded={item.expanded}
          aria-label={foldRowLabel(pane, count, item.expanded)}
          onClick={() => env.onToggleFold(item.block.id)}
        >
          {foldRowText(count, item.expanded)}
        </button>
      </div>
    </div>
  );
}

/** Unchanged lines left out between two changes while only changes are shown. */
function GapRow({ item, index, height }: RowProps) {
  if (item.kind !== 'gap') return null;
  return (
    <div
      role="row"
      aria-rowindex={index + 1}
      className="kv-diff-row kv-diff-gap"
      style={heightStyle(height)}
    >
      <div role="cell" className="kv-diff-gap-cell">
        {gapRowText(item.skipped)}
      </div>
    </div>
  );
}

function splitMarker(type: DiffRow['type'], pane: Side): string {
  if (pane === 'left') return type === 'removed' || type === 'modified' ? '−' : '';
  return type === 'added' || type === 'modified' ? '+' : '';
}

function DiffRowViewImpl(props: RowProps) {
  const { item, index, pane, inActiveHunk, env, height } = props;
  const decorations = useScreenDecorations();
  if (item.kind === 'fold') return <FoldRow {...props} />;
  if (item.kind === 'gap') return <GapRow {...props} />;
  const row = env.rows[item.rowIndex]!;
  const hooks = env.lineNumberHooks;
  const active = inActiveHunk ? ' is-active-hunk' : '';
  const screenRow: ScreenRow = { ...row, index: item.rowIndex, side: item.unified?.side ?? null };
  const extra = decoratedRowClass(decorations, screenRow, pane);
  if (item.unified !== null) {
    const line = item.unified;
    const marker = line.type === 'removed' ? '−' : line.type === 'added' ? '+' : '';
    return (
      <div
        role="row"
        aria-rowindex={index + 1}
        className={`kv-diff-row kv-diff-row--${line.type}${active}${extra}`}
        data-row={item.rowIndex}
        style={heightStyle(height)}
      >
        <LineNumberCell
          side="left"
          line={line.oldLineNo}
          hooks={hooks}
          className="kv-diff-gutter"
          row={screenRow}
        />
        <LineNumberCell
          side="right"
          line={line.newLineNo}
          hooks={hooks}
          className="kv-diff-gutter kv-diff-gutter--second"
          row={screenRow}
        />
        <div role="cell" className="kv-diff-marker">
          {marker}
        </div>
        <LineCell env={env} rowIndex={item.rowIndex} side={line.side} content={line.content} />
      </div>
    );
  }
  const side = pane ?? 'left';
  const lineNo = side === 'left' ? row.leftLineNo : row.rightLineNo;
  const content = side === 'left' ? row.leftContent : row.rightContent;
  return (
    <div
      role="row"
      aria-rowindex={index + 1}
      className={`kv-diff-row kv-diff-row--${row.type}${active}${extra}${content === null ? ' is-placeholder' : ''}`}
      data-row={item.rowIndex}
      style={heightStyle(height)}
    >
      <LineNumberCell
        side={side}
        line={lineNo}
        hooks={hooks}
        className="kv-diff-gutter"
        row={screenRow}
      />
      <div role="cell" className="kv-diff-marker">
        {splitMarker(row.type, side)}
      </div>
      <LineCell env={env} rowIndex={item.rowIndex} side={side} content={content} />
    </div>
  );
}

export const DiffRowView = memo(DiffRowViewImpl);
