// Switches for the view options, shown when the owner accepts changes. Each
// switch runs its command, so the command list and the bar do the same thing.

import { runCommand } from '../../contract/command';
import { flagCommand, type DiffCommandTarget } from './diffCommands';
import { CHANGES_ONLY_LABEL, FOLD_UNCHANGED_LABEL } from './diffTexts';
import { MAX_FOLD_CONTEXT } from './foldBlocks';

export interface DiffViewToolbarProps {
  readonly target: DiffCommandTarget;
}

const FLAGS = [
  ['unified', '統合表示'],
  ['showInlineDiff', '行内の差分を強調'],
  ['showWhitespace', '空白文字を表示'],
  ['changesOnly', CHANGES_ONLY_LABEL],
  ['foldUnchanged', FOLD_UNCHANGED_LABEL],
] as const;

export function DiffViewToolbar({ target }: DiffViewToolbarProps) {
  const { options, changeOptions } = target;
  return (
    <div className="kv-diff-options" role="group" aria-label="表示設定">
      {FLAGS.map(([flag, label]) => (
        <label key={flag} className="kv-diff-option">
          <input
            type="checkbox"
            checked={options[flag]}
            disabled={!flagCommand(flag, !options[flag]).enabled(target)}
            onChange={(event) => runCommand(flagCommand(flag, event.target.checked), target)}
          />
          {label}
        </label>
      ))}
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
    </div>
  );
}
