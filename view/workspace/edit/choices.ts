// Questions with more than two answers (保存 / 保存しない / 取り消し), put to
// the user one at a time in the page. Escape or closing the dialog gives the
// question's cancel answer, so a question is always settled.

export interface Choice<T extends string> {
  readonly id: T;
  readonly label: string;
}

export interface ChoiceQuestion<T extends string> {
  readonly title: string;
  readonly description?: string;
  readonly choices: readonly Choice<T>[];
  /** What Escape answers; one of `choices`. */
  readonly cancel: T;
}

export interface PendingChoice {
  readonly question: ChoiceQuestion<string>;
  answer(id: string): void;
}

export interface Choices {
  ask<T extends string>(question: ChoiceQuestion<T>): Promise<T>;
  current(): PendingChoice | null;
  subscribe(listener: () => void): () => void;
}

export function createChoices(): Choices {
  const queue: PendingChoice[] = [];
  const listeners = new Set<() => void>();
  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    ask<T extends string>(question: ChoiceQuestion<T>) {
      return new Promise<T>((resolve) => {
        const pending: PendingChoice = {
          question,
          answer(id) {
            const index = queue.indexOf(pending);
            if (index < 0) return;
            queue.splice(index, 1);
            tell();
            const known = question.choices.find((c) => c.id === id);
            resolve(known ? known.id : question.cancel);
          },
        };
        queue.push(pending);
        tell();
      });
    },
    current: () => queue[0] ?? null,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const CHANGED_ON_DISK_TITLE = 'ディスク上のファイルが変更されています';
export type ChangedOnDiskAnswer = 'overwrite' | 'reload' | 'cancel';
export function changedOnDiskQuestion(name: string): ChoiceQuestion<ChangedOnDiskAnswer> {
  return {
    title: CHANGED_ON_DISK_TITLE,
    description: `${name} は読み込んだ後にほかのプログラムで変更されました。`,
    choices: [
      { id: 'overwrite', label: '上書き' },
      { id: 'reload', label: '読み直して比較' },
      { id: 'cancel', label: '取り消し' },
    ],
    cancel: 'cancel',
  };
}

export const UNSAVED_CLOSE_TITLE = '保存していない変更があります';
export type UnsavedCloseAnswer = 'save' | 'discard' | 'cancel';
export function unsavedCloseQuestion(names: readonly string[]): ChoiceQuestion<UnsavedCloseAnswer> {
  return {
    title: UNSAVED_CLOSE_TITLE,
    description: `${names.join('、')} の変更を保存しますか。`,
    choices: [
      { id: 'save', label: '保存' },
      { id: 'discard', label: '保存しない' },
      { id: 'cancel', label: '取り消し' },
    ],
    cancel: 'cancel',
  };
}
