// A background worker stand-in: the real worker host on the far end of an in-process message
// channel, so messages are structured-cloned and delivered asynchronously as between threads.
import type { WorkerLike } from '../dispatchWorkerJob';
import { runWorkerHost, type WorkerJobDefinition } from '../workerHost';

export interface ChannelWorker {
  readonly worker: WorkerLike;
  /** The worker's end of the channel, for sending replies the host would never send. */
  readonly port: MessagePort;
  readonly terminated: () => boolean;
  /** Simulates the worker crashing with an error event. */
  crash(message?: string): void;
  /** Simulates a reply that could not be deserialised. */
  garble(): void;
  /** Every message the main side sent. */
  readonly sent: unknown[];
}

export function createChannelWorker<P, R>(
  definition: WorkerJobDefinition<P, R> | null,
): ChannelWorker {
  const channel = new MessageChannel();
  const sent: unknown[] = [];
  const errorListeners: ((event: { message?: string }) => void)[] = [];
  const decodeListeners: ((event: unknown) => void)[] = [];
  let terminated = false;
  if (definition !== null) runWorkerHost(channel.port1, definition);
  channel.port1.start();
  channel.port2.start();
  const worker: WorkerLike = {
    postMessage(message: unknown, transfer: Transferable[]) {
      if (terminated) return;
      sent.push(message);
      channel.port2.postMessage(message, transfer);
    },
    terminate() {
      terminated = true;
      channel.port1.close();
      channel.port2.close();
    },
    addEventListener(type: string, listener: (event: never) => void) {
      if (type === 'message')
        channel.port2.addEventListener('message', listener as (event: MessageEvent) => void);
      if (type === 'messageerror') decodeListeners.push(listener as (event: unknown) => void);
      if (type === 'error') errorListeners.push(listener as (event: { message?: string }) => void);
    },
  };
  return {
    worker,
    port: channel.port1,
    terminated: () => terminated,
    crash(message) {
      for (const listener of errorListeners) listener(message === undefined ? {} : { message });
    },
    garble() {
      for (const listener of decodeListeners) listener({});
    },
    sent,
  };
}

/** A promise with its resolve function, to hold a job open until a test lets it go. */
export function deferred<T = void>(): { promise: Promise<T>; resolve: (value: T) => void } {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

/** One turn of the event loop, taken through a message channel so fake timers do not stop it. */
export function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Waits until `check` holds, giving the channel a turn between tries. */
export async function until(check: () => boolean, turns = 200): Promise<void> {
  for (let i = 0; i < turns; i += 1) {
    if (check()) return;
    await nextTurn();
  }
  throw new Error('condition not reached');
}
