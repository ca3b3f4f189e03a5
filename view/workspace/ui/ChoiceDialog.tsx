// The page's question with several answers (保存 / 保存しない / 取り消し and the
// like): one at a time, Escape giving the question's cancel answer.

import { useEffect, useId, useRef, useSyncExternalStore } from 'react';
import type { Choices } from '../edit/choices';

export function ChoiceDialog({ choices }: { choices: Choices }) {
  const pending = useSyncExternalStore(choices.subscribe, choices.current, choices.current);
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  const descriptionId = useId();

  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    if (pending && !element.open) element.showModal();
    if (!pending && element.open) element.close();
  }, [pending]);

  const question = pending?.question;
  return (
    <dialog
      ref={dialog}
      className="confirm-dialog choice-dialog"
      aria-labelledby={titleId}
      aria-describedby={question?.description ? descriptionId : undefined}
      onCancel={(event) => {
        event.preventDefault();
        if (pending) pending.answer(pending.question.cancel);
      }}
    >
      {pending && question && (
        <>
          <p id={titleId} className="confirm-dialog-message">
            <strong>{question.title}</strong>
          </p>
          {question.description && (
            <p id={descriptionId} className="choice-dialog-description">
              {question.description}
            </p>
          )}
          <div className="confirm-dialog-actions">
            {question.choices.map((choice, index) => (
              <button
                key={choice.id}
                type="button"
                className={index === 0 ? 'primary-button' : 'ghost-button'}
                // The keyboard starts on the answer that changes nothing.
                autoFocus={choice.id === question.cancel}
                onClick={() => pending.answer(choice.id)}
              >
                {choice.label}
              </button>
            ))}
          </div>
        </>
      )}
    </dialog>
  );
}
