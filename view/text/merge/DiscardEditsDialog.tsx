// Asks before a new choice replaces the result the user edited by hand.

import { useEffect, useId, useRef } from 'react';

export interface PendingDiscard {
  readonly confirm: () => void;
}

export function DiscardEditsDialog(props: { pending: PendingDiscard | null; onClose: () => void }) {
  const { pending, onClose } = props;
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const textId = useId();
  useEffect(() => {
    const element = dialog.current;
    if (element === null) return;
    if (pending !== null && !element.open) {
      if (typeof element.showModal === 'function') element.showModal();
      else element.setAttribute('open', '');
    }
    if (pending === null && element.open) {
      if (typeof element.close === 'function') element.close();
      else element.removeAttribute('open');
    }
  }, [pending]);
  return (
    <dialog
      ref={dialog}
      className="kv-merge-dialog"
      role="alertdialog"
      aria-labelledby={titleId}
      aria-describedby={textId}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
    >
      {pending !== null && (
        <>
          <h3 id={titleId} className="kv-merge-dialog-title">
            手動編集した内容を破棄しますか？
          </h3>
          <p id={textId} className="kv-merge-dialog-text">
            採用元を変更すると、中央ペインで手動編集した内容は自動マージ結果に置き換わります。この操作は元に戻せません。
          </p>
          <div className="kv-merge-dialog-actions">
            <button type="button" className="kv-merge-button" autoFocus onClick={onClose}>
              編集内容を保持
            </button>
            <button
              type="button"
              className="kv-merge-button kv-merge-button--danger"
              onClick={() => {
                pending.confirm();
                onClose();
              }}
            >
              破棄して採用元を変更
            </button>
          </div>
        </>
      )}
    </dialog>
  );
}
