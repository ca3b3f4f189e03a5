// The confirmation of a folder action: what will be created, replaced and
// moved to the trash, with counts and sizes, entry by entry, and what will
// not be done and why. Nothing happens until "実行する".

import { useEffect, useRef } from 'react';
import type { FolderSyncPlan } from '../../../native/folderSyncSchemas';
import { actionLabel, formatBytes, OP_LABELS, planLines } from './folderSyncText';

const SHOWN = 500;

export function FolderSyncDialog({
  plan,
  onConfirm,
  onCancel,
}: {
  plan: FolderSyncPlan | null;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    // jsdom has no showModal; the dialog is then shown as open.
    if (plan && !element.open) {
      if (typeof element.showModal === 'function') element.showModal();
      else element.setAttribute('open', '');
    }
    if (!plan && element.open) element.close?.();
  }, [plan]);
  const lines = plan ? planLines(plan) : [];
  return (
    <dialog
      ref={dialog}
      className="confirm-dialog folder-sync-dialog"
      aria-labelledby="folder-sync-title"
      onCancel={(event) => {
        event.preventDefault();
        onCancel();
      }}
    >
      {plan && (
        <>
          <h2 id="folder-sync-title" className="folder-sync-title">
            {`${actionLabel(plan.action)}の確認`}
          </h2>
          {plan.steps.length === 0 ? (
            <p>実行できる項目はありません。</p>
          ) : (
            <ul className="folder-sync-totals">
              {lines.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          )}
          {plan.steps.length > 0 && (
            <ul className="folder-sync-steps" aria-label="実行する内容">
              {plan.steps.slice(0, SHOWN).map((step) => (
                <li key={`${step.side}:${step.path}`}>
                  <span className="folder-sync-op">{OP_LABELS[step.op]}</span>
                  <span className="folder-sync-side">{step.side === 'left' ? '左' : '右'}</span>
                  <span className="folder-sync-path">
                    {step.path}
                    {step.kind === 'folder' ? '/' : ''}
                  </span>
                  <span className="folder-sync-size">{formatBytes(step.bytes)}</span>
                </li>
              ))}
              {plan.steps.length > SHOWN && <li>{`ほか ${plan.steps.length - SHOWN} 件`}</li>}
            </ul>
          )}
          {plan.refused.length > 0 && (
            <>
              <h3 className="folder-sync-subtitle">{`実行しない項目 ${plan.refused.length} 件`}</h3>
              <ul className="folder-sync-steps folder-sync-refused">
                {plan.refused.slice(0, SHOWN).map((r) => (
                  <li key={r.path}>
                    <span className="folder-sync-path">{r.path}</span>
                    <span className="folder-sync-reason">{r.reason}</span>
                  </li>
                ))}
              </ul>
            </>
          )}
          <div className="confirm-dialog-actions">
            <button type="button" className="ghost-button" onClick={onCancel}>
              キャンセル
            </button>
            <button
              type="button"
              className="primary-button"
              autoFocus
              disabled={plan.steps.length === 0}
              onClick={onConfirm}
            >
              実行する
            </button>
          </div>
        </>
      )}
    </dialog>
  );
}
