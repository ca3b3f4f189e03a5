// Questions put to the user in the page itself, one at a time, answered by
// the confirmation dialog.

export interface PendingQuestion {
  readonly message: string;
  answer(yes: boolean): void;
}

export interface Confirmations {
  ask(message: string): Promise<boolean>;
  current(): PendingQuestion | null;
  subscribe(listener: () => void): () => void;
}

export function createConfirmations(): Confirmations {
  const queue: PendingQuestion[] = [];
  const listeners = new Set<() => void>();
  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    ask(message) {
      return new Promise<boolean>((resolve) => {
        const question: PendingQuestion = {
          message,
          answer(yes) {
            const index = queue.indexOf(question);
            if (index < 0) return;
            queue.splice(index, 1);
            tell();
            resolve(yes);
          },
        };
        queue.push(question);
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
