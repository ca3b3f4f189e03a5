// The page's own confirmation: one question at a time, answered by its two
// buttons or Escape.

import { useEffect, useId, useRef, useSyncExternalStore } from 'react';
import type { Confirmations } from '../confirmations';

export function ConfirmDialog({ confirmations }: { confirmations: Confirmations }) {
  const question = useSyncExternalStore(
    confirmations.subscribe,
    confirmations.current,
    confirmations.current,
  );
  const dialog = useRef<HTMLDialogElement>(null);
  const messageId = useId();

  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    if (question && !element.open) element.showModal();
    if (!question && element.open) element.close();
  }, [question]);

  return (
    <dialog
      ref={dialog}
      className="confirm-dialog"
      aria-describedby={messageId}
      onCancel={(event) => {
        event.preventDefault();
        question?.answer(false);
      }}
    >
      {question && (
        <>
          <p id={messageId} className="confirm-dialog-message">
            {question.message}
          </p>
          <div className="confirm-dialog-actions">
            <button type="button" className="ghost-button" onClick={() => question.answer(false)}>
              キャンセル
            </button>
            <button
              type="button"
              className="primary-button"
              autoFocus
              onClick={() => question.answer(true)}
            >
              続行する
            </button>
          </div>
        </>
      )}
    </dialog>
  );
}
