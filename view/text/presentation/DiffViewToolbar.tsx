// Switches for the view options, shown when the owner accepts changes. Each
// switch runs its command, so the command list and the bar do the same thing.

import { runCommand } from '../../contract/command';
import { flagCommand, type DiffCommandTarget } from './diffCommands';
import { CHANGES_ONLY_LABEL, FOLD_UNCHANGED_LABEL } from './diffTexts';
import { MAX_FOLD_CONTEXT } from './foldBlocks';
import type { ScreenFeature } from './rowSource';

export interface DiffViewToolbarProps {
  readonly target: DiffCommandTarget;
  /** Switches the row source cannot honour, each with the sentence shown beside it. */
  readonly lacks?: Partial<Record<ScreenFeature, string>>;
}

type Flag =
  'unified' | 'showInlineDiff' | 'showWhitespace' | 'wrapLines' | 'changesOnly' | 'foldUnchanged';

const FLAGS: readonly (readonly [Flag, string])[] = [
  ['unified', '統合表示'],
  ['showInlineDiff', '行内の差分を強調'],
  ['showWhitespace', '空白文字を表示'],
  ['wrapLines', '折り返して表示'],
  ['changesOnly', CHANGES_ONLY_LABEL],
  ['foldUnchanged', FOLD_UNCHANGED_LABEL],
];

const FEATURE_OF: Partial<Record<Flag, ScreenFeature>> = {
  wrapLines: 'wrap',
  changesOnly: 'changesOnly',
  foldUnchanged: 'folding',
};

export function DiffViewToolbar({ target, lacks = {} }: DiffViewToolbarProps) {
  const { options, changeOptions } = target;
  const lacking = (flag: Flag) => {
    const feature = FEATURE_OF[flag];
    return feature === undefined ? undefined : lacks[feature];
  };
  return (
    <div className="kv-diff-options" role="group" aria-label="表示設定">
      {FLAGS.map(([flag, label]) => {
        const lack = lacking(flag);
        return (
          <label key={flag} className="kv-diff-option" title={lack}>
            <input
              type="checkbox"
              checked={lack === undefined && options[flag]}
              disabled={lack !== undefined || !flagCommand(flag, !options[flag]).enabled(target)}
              onChange={(event) => runCommand(flagCommand(flag, event.target.checked), target)}
            />
            {label}
          </label>
        );
      })}
      {[...new Set(Object.values(lacks))].map((text) => (
        <span key={text} className="kv-diff-option-note" role="note">
          {text}
        </span>
      ))}
      {lacks.folding === undefined && (
        <label className="kv-diff-option">
          前後の行数
          <input
            type="number"
            className="kv-diff-context"
            min={0}
            max={MAX_FOLD_CONTEXT}
            value={options.foldContext}
            disabled={!options.foldUnchanged || options.changesOnly || changeOptions === null}
            onChange={(event) =>
              changeOptions?.({ ...options, foldContext: Number(event.target.value) })
            }
          />
        </label>
      )}
    </div>
  );
}
