// "移動を並べて表示": a moved block where it was removed and where it was
// added, next to each other as a small diff of the two, so the edits inside a
// moved-and-changed block stand out at the inline precision.

import { X } from 'lucide-react';
import { useEffect, useMemo, useRef } from 'react';
import { movedBlockDiff } from '../movedBlockDiff';
import { MOVED_KIND_LABEL, movedBlockPlaces } from '../movedLines';
import type { DiffRow, MovedBlock, TextDiffResult } from '../textDiffTypes';
import { DiffLineContent } from './DiffLineContent';
import { inlineRangesFor } from './inlineMarks';
import type { Side } from './diffSides';

export const COMPARE_TITLE = '移動したブロックを並べて表示';
const NO_HITS: readonly never[] = [];

export interface MovedBlockCompareProps {
  readonly result: TextDiffResult;
  readonly block: MovedBlock;
  readonly ignoreWhitespace: boolean;
  readonly showWhitespace: boolean;
  readonly onClose: () => void;
}

function Cell({
  row,
  side,
  showWhitespace,
}: {
  row: DiffRow;
  side: Side;
  showWhitespace: boolean;
}) {
  const content = side === 'left' ? row.leftContent : row.rightContent;
  const lineNo = side === 'left' ? row.leftLineNo : row.rightLineNo;
  if (content === null) {
    return (
      <>
        <td className="kv-moved-compare-num" />
        <td className="kv-moved-compare-code is-empty" />
      </>
    );
  }
  return (
    <>
      <td className="kv-moved-compare-num">{lineNo}</td>
      <td className="kv-moved-compare-code">
        <DiffLineContent
          content={content}
          tokens={null}
          inline={inlineRangesFor(row, side, true)}
          hits={NO_HITS}
          showWhitespace={showWhitespace}
          markTone={side === 'left' ? 'removed' : 'added'}
        />
      </td>
    </>
  );
}

export function MovedBlockCompare(props: MovedBlockCompareProps) {
  const { result, block, ignoreWhitespace, onClose } = props;
  const small = useMemo(
    () => movedBlockDiff(result, block, ignoreWhitespace),
    [result, block, ignoreWhitespace],
  );
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => closeButton.current?.focus(), [block]);
  const changed = small.stats.total - small.stats.unchanged;
  return (
    <section
      className="kv-moved-compare-panel"
      role="dialog"
      aria-label={COMPARE_TITLE}
      onKeyDown={(event) => {
        if (event.key === 'Escape') onClose();
      }}
    >
      <header className="kv-moved-compare-header">
        <h3>{COMPARE_TITLE}</h3>
        <p>
          {movedBlockPlaces(block)}・{MOVED_KIND_LABEL[block.kind]}
          {changed > 0 ? `・ブロック内の変更 ${changed} 行` : '・ブロック内の変更なし'}
        </p>
        <button
          ref={closeButton}
          type="button"
          className="kv-diff-icon-button"
          title="閉じる"
          aria-label="閉じる"
          onClick={onClose}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      <div className="kv-moved-compare-body">
        <table className="kv-moved-compare-table">
          <colgroup>
            <col className="kv-moved-compare-num-col" />
            <col />
            <col className="kv-moved-compare-num-col" />
            <col />
          </colgroup>
          <thead>
            <tr>
              <th colSpan={2}>移動元（左）</th>
              <th colSpan={2}>移動先（右）</th>
            </tr>
          </thead>
          <tbody>
            {small.lines.map((row, i) => (
              <tr key={i} className={`kv-moved-compare-row kv-moved-compare-row--${row.type}`}>
                <Cell row={row} side="left" showWhitespace={props.showWhitespace} />
                <Cell row={row} side="right" showWhitespace={props.showWhitespace} />
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
