// The window's one audio context, shared by every audio view: made on first use and closed
// when the last view lets go of it.

import { NO_WEB_AUDIO } from './mediaTexts';

type ContextConstructor = new () => BaseAudioContext & { close(): Promise<void> };

let shared: (BaseAudioContext & { close(): Promise<void> }) | null = null;
let users = 0;

function contextConstructor(): ContextConstructor | null {
  const scope = globalThis as unknown as {
    AudioContext?: ContextConstructor;
    webkitAudioContext?: ContextConstructor;
  };
  return scope.AudioContext ?? scope.webkitAudioContext ?? null;
}

export interface AudioContextLease {
  readonly context: BaseAudioContext;
  /** Gives the lease back; the last one closes the context. Safe to call twice. */
  release(): void;
}

export function acquireAudioContext(): AudioContextLease {
  const Context = contextConstructor();
  if (Context === null) throw new Error(NO_WEB_AUDIO);
  shared ??= new Context();
  users++;
  const context = shared;
  let released = false;
  return {
    context,
    release() {
      if (released) return;
      released = true;
      users--;
      if (users === 0 && shared === context) {
        shared = null;
        void context.close().catch(() => undefined);
      }
    },
  };
}

/** How many views hold the context now. */
export const audioContextUsers = () => users;
