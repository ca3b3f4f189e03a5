// The two-way merge editor: left, result and right panes over the rows of the
// text diff, and one card per block of changed rows to choose its version.
// The result follows the choices until the user edits it; a choice made
// after that asks before it replaces the edited text.

import { useMemo, useRef, useState } from 'react';
import type { DiffRow } from '../textDiffTypes';
import { BlockCards } from './BlockCards';
import { DiscardEditsDialog, type PendingDiscard } from './DiscardEditsDialog';
import { MergeLinePane, type PaneHandle, type PaneLine } from './MergeLinePane';
import { MergeOutputMenu } from './MergeOutputMenu';
import type { SaveText } from '../../contract';
import { copyMerged, saveMerged, TWO_WAY_COPY, type MergeNotices } from './mergeOutput';
import { editedKeepingBreaks, ResultPane } from './ResultPane';
import {
  BLOCK_CHOICE_LABELS,
  carryChoices,
  choiceOf,
  mergeBlocks,
  takesSide,
  twoWayMergedText,
  type BlockChoice,
  type BlockChoices,
  type LineBreaks,
  type MergeBlock,
} from './twoWayMerge';
import { useSyntax } from './useSyntax';
import './mergeView.css';

export const RESET_DONE = '自動マージ結果にリセットしました';
export const TWO_WAY_PATCH_REASON = '現状はマージ結果の patch 生成は未対応';

interface TwoWayState {
  readonly rows: readonly DiffRow[];
  readonly choices: BlockChoices;
  readonly text: string;
  readonly dirty: boolean;
}

interface RowLayout {
  readonly blockOfRow: Int32Array;
  readonly leftIndexOfRow: Int32Array;
  readonly rightIndexOfRow: Int32Array;
}

function layoutOf(rows: readonly DiffRow[], blocks: readonly MergeBlock[]): RowLayout {
  const blockOfRow = new Int32Array(rows.length).fill(-1);
  blocks.forEach((block, index) => blockOfRow.fill(index, block.start, block.end + 1));
  const leftIndexOfRow = new Int32Array(rows.length);
  const rightIndexOfRow = new Int32Array(rows.length);
  let left = 0;
  let right = 0;
  rows.forEach((row, i) => {
    leftIndexOfRow[i] = left;
    rightIndexOfRow[i] = right;
    if (row.leftContent !== null) left++;
    if (row.rightContent !== null) right++;
  });
  return { blockOfRow, leftIndexOfRow, rightIndexOfRow };
}

function sideLines(
  rows: readonly DiffRow[],
  side: 'left' | 'right',
  layout: RowLayout,
  blocks: readonly MergeBlock[],
  choices: BlockChoices,
): PaneLine[] {
  const lines: PaneLine[] = [];
  rows.forEach((row, i) => {
    const text = side === 'left' ? row.leftContent : row.rightContent;
    if (text === null) return;
    const block = layout.blockOfRow[i]!;
    const tone =
      block < 0
        ? 'plain'
        : takesSide(choiceOf(choices, blocks[block]!), side)
          ? 'selected'
          : 'changed';
    lines.push({ text, lineNo: side === 'left' ? row.leftLineNo : row.rightLineNo, tone });
  });
  return lines;
}

export interface TwoWayMergeViewProps {
  readonly rows: readonly DiffRow[];
  readonly leftName: string;
  readonly rightName: string;
  readonly notices: MergeNotices;
  readonly save: SaveText;
  /** The compared texts' line breaks, so that the result keeps them. */
  readonly lineBreaks?: LineBreaks;
  /** Where the result has a file of its own (the right file of a folder pair): "保存" writes it. */
  readonly saveInPlace?: (text: string) => void;
}

export function TwoWayMergeView(props: TwoWayMergeViewProps) {
  const { rows, leftName, rightName, notices, save, lineBreaks, saveInPlace } = props;
  const blocks = useMemo(() => mergeBlocks(rows), [rows]);
  const layout = useMemo(() => layoutOf(rows, blocks), [rows, blocks]);
  const [state, setState] = useState<TwoWayState>(() => ({
    rows,
    choices: new Map(),
    text: twoWayMergedText(rows, blocks, new Map(), lineBreaks),
    dirty: false,
  }));
  let current = state;
  if (state.rows !== rows) {
    const choices = carryChoices(state.choices, blocks);
    current = {
      rows,
      choices,
      text: twoWayMergedText(rows, blocks, choices, lineBreaks),
      dirty: false,
    };
    setState(current);
  }
  const { choices, text, dirty } = current;
  const [editing, setEditing] = useState(false);
  const [pending, setPending] = useState<PendingDiscard | null>(null);
  const leftPane = useRef<PaneHandle>(null);
  const rightPane = useRef<PaneHandle>(null);
  const syntax = useSyntax(rightName || leftName);

  const apply = (next: BlockChoices) =>
    setState({
      rows,
      choices: next,
      text: twoWayMergedText(rows, blocks, next, lineBreaks),
      dirty: false,
    });
  // While the result is edited by hand, a new choice first asks to drop the edit.
  const choose = (next: BlockChoices) => {
    if (!dirty) apply(next);
    else setPending({ confirm: () => apply(next) });
  };
  const chooseBlock = (block: MergeBlock, choice: BlockChoice) => {
    const next = new Map(choices);
    next.set(block.start, choice);
    choose(next);
  };
  const chooseAll = (choice: BlockChoice) =>
    choose(new Map(blocks.map((block) => [block.start, choice])));

  const leftLines = useMemo(
    () => sideLines(rows, 'left', layout, blocks, choices),
    [rows, layout, blocks, choices],
  );
  const rightLines = useMemo(
    () => sideLines(rows, 'right', layout, blocks, choices),
    [rows, layout, blocks, choices],
  );

  const goToBlock = (block: MergeBlock) => {
    leftPane.current?.scrollToLine(layout.leftIndexOfRow[block.start]!);
    rightPane.current?.scrollToLine(layout.rightIndexOfRow[block.start]!);
  };

  return (
    <div className="kv-merge kv-merge--two-way">
      <div className="kv-merge-toolbar">
        <h2 className="kv-merge-title">マージエディタ</h2>
        <span className="kv-merge-spacer" />
        <button
          type="button"
          className="kv-merge-button"
          onClick={() => {
            apply(choices);
            notices.success(RESET_DONE);
          }}
        >
          自動マージにリセット
        </button>
        {saveInPlace && (
          <button type="button" className="kv-merge-button" onClick={() => saveInPlace(text)}>
            保存
          </button>
        )}
        <MergeOutputMenu
          entries={[
            {
              label: 'クリップボードにコピー',
              disabledReason: null,
              run: () => void copyMerged(text, TWO_WAY_COPY, notices),
            },
            {
              label: '.txt をダウンロード',
              disabledReason: null,
              run: () => void saveMerged(text, save, notices),
            },
            { label: '.patch をダウンロード', disabledReason: TWO_WAY_PATCH_REASON, run: () => {} },
          ]}
        />
      </div>
      <div className="kv-merge-panes">
        <MergeLinePane
          label={`左: ${leftName || '変更前'}`}
          lines={leftLines}
          language={syntax.language}
          syntaxVersion={syntax.version}
          handle={leftPane}
        />
        <ResultPane
          text={text}
          dirty={dirty}
          editing={editing}
          onEditingChange={setEditing}
          onEdit={(edited) =>
            setState({ ...current, text: editedKeepingBreaks(edited, text), dirty: true })
          }
          language={syntax.language}
          syntaxVersion={syntax.version}
        />
        <MergeLinePane
          label={`右: ${rightName || '変更後'}`}
          lines={rightLines}
          language={syntax.language}
          syntaxVersion={syntax.version}
          handle={rightPane}
        />
      </div>
      <div className="kv-merge-blocks">
        <div className="kv-merge-blocks-bar">
          <span className="kv-merge-count">{blocks.length} ブロック</span>
          <button type="button" className="kv-merge-button" onClick={() => chooseAll('left')}>
            すべて左を採用
          </button>
          <button type="button" className="kv-merge-button" onClick={() => chooseAll('both')}>
            すべて両方採用
          </button>
          <button type="button" className="kv-merge-button" onClick={() => chooseAll('right')}>
            すべて右を採用
          </button>
          {/* The bar's right end stays free of buttons: notices come up there. */}
          <span className="kv-merge-spacer" />
          <span className="kv-merge-hint">
            差分ブロックごとに採用元を選択 | 中央ペインを直接編集可能
          </span>
        </div>
        <BlockCards
          blocks={blocks}
          choiceOf={(block) => choiceOf(choices, block)}
          labels={BLOCK_CHOICE_LABELS}
          onChoose={chooseBlock}
          onGoTo={goToBlock}
        />
      </div>
      <DiscardEditsDialog pending={pending} onClose={() => setPending(null)} />
    </div>
  );
}
