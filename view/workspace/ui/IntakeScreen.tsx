// The intake of a tab: two input slots, the actions on them, what is still
// missing, and the button that starts the comparison.

import { ArrowLeftRight, Eraser, Undo2 } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { ariaShortcut, commandTitle, runCommand, shortcutText } from '../../contract/command';
import { startComparisonCommand, swapSidesCommand } from '../commands/workspaceCommands';
import type { ComparisonWorkspace, Side } from '../model/comparisonWorkspace';
import { intakeStatus, mismatchAlert } from '../intake/inputProblem';
import { InputSlot } from './InputSlot';
import { LivePreview } from './LivePreview';
import { ModeLinks } from './ModeLinks';
import { RecentChips, RecoveryBanner } from './RecoveryBanner';
import { useController, usePanel } from './workspaceContext';

const IS_MAC = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);
const COMPARE_SHORTCUT = startComparisonCommand.shortcuts[0]!;
const SWAP_SHORTCUT = swapSidesCommand.shortcuts[0]!;

export function IntakeScreen({ workspace }: { workspace: ComparisonWorkspace }) {
  const controller = useController();
  const { tabId } = usePanel();
  const pickers = useRef<Partial<Record<Side, () => void>>>({});
  const [composingSides, setComposingSides] = useState<ReadonlySet<Side>>(new Set());

  const registerPicker = useCallback((side: Side, open: (() => void) | null) => {
    if (open) pickers.current[side] = open;
    else delete pickers.current[side];
  }, []);
  const onComposingChange = useCallback((side: Side, composing: boolean) => {
    setComposingSides((current) => {
      const next = new Set(current);
      if (composing) next.add(side);
      else next.delete(side);
      return next;
    });
  }, []);

  // The keys of these commands are bound once for the window (useCommandKeyboard).
  const target = { controller, tabId, workspace };
  const canStart = startComparisonCommand.enabled(target);
  const mismatch = mismatchAlert(workspace);

  return (
    <div className="intake">
      <div className="intake-toolbar">
        <button type="button" className="link-button" onClick={() => controller.loadSample(tabId)}>
          サンプルで試す
        </button>
        <ModeLinks />
        {workspace.pendingRecovery === null && <RecentChips />}
        <span className="toolbar-spacer" />
        {workspace.inputUndo !== null && (
          <button
            type="button"
            className="ghost-button"
            onClick={() => controller.undoInput(tabId)}
          >
            <Undo2 size={14} aria-hidden="true" />
            元に戻す
          </button>
        )}
        <button
          type="button"
          className="ghost-button"
          title={commandTitle(swapSidesCommand, IS_MAC)}
          aria-keyshortcuts={ariaShortcut(SWAP_SHORTCUT, IS_MAC)}
          onClick={() => runCommand(swapSidesCommand, target)}
        >
          <ArrowLeftRight size={14} aria-hidden="true" />
          入れ替え
        </button>
        <button
          type="button"
          className="ghost-button"
          onClick={() => controller.clearComparison(tabId)}
        >
          <Eraser size={14} aria-hidden="true" />
          すべてクリア
        </button>
      </div>
      <RecoveryBanner workspace={workspace} onPick={(side) => pickers.current[side]?.()} />
      {mismatch !== null && (
        <div className="intake-alert" role="alert">
          <span>{mismatch}</span>
          <span className="intake-alert-actions">
            <button type="button" className="ghost-button" onClick={() => pickers.current.left?.()}>
              変更前を選び直す
            </button>
            <button
              type="button"
              className="ghost-button"
              onClick={() => pickers.current.right?.()}
            >
              変更後を選び直す
            </button>
          </span>
        </div>
      )}
      <div className="intake-slots">
        <InputSlot
          side="left"
          workspace={workspace}
          registerPicker={registerPicker}
          onComposingChange={onComposingChange}
        />
        <InputSlot
          side="right"
          workspace={workspace}
          registerPicker={registerPicker}
          onComposingChange={onComposingChange}
        />
      </div>
      <div className="intake-footer">
        <span
          className={`intake-status${canStart ? ' is-ready' : ''}`}
          role="status"
          aria-live="polite"
        >
          {intakeStatus(workspace)}
        </span>
        <button
          type="button"
          className="primary-button"
          disabled={!canStart}
          aria-keyshortcuts={ariaShortcut(COMPARE_SHORTCUT, IS_MAC)}
          onClick={() => runCommand(startComparisonCommand, target)}
        >
          {startComparisonCommand.label}
          <kbd>{shortcutText(COMPARE_SHORTCUT, IS_MAC)}</kbd>
        </button>
      </div>
      <LivePreview workspace={workspace} composing={composingSides.size > 0} />
    </div>
  );
}
