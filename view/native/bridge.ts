// The page's side of the native command bridge. Inside the program the host
// installs a script-message handler; in a plain browser there is none, and the
// features that need the native core are not offered.

const HANDLER = 'kelvorin';
const EVENT_FUNCTION = '__kelvorinEvent';

interface ReplyHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface HostWindow {
  webkit?: { messageHandlers?: Record<string, ReplyHandler | undefined> };
  [EVENT_FUNCTION]?: (name: string, payload: unknown) => void;
}

function hostWindow(): HostWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as HostWindow);
}

function handler(): ReplyHandler | undefined {
  return hostWindow()?.webkit?.messageHandlers?.[HANDLER];
}

/** True when the page runs inside the program's window. */
export function isNativeHost(): boolean {
  return handler() !== undefined;
}

/** Failure of a native command; `message` is the host's Japanese sentence. */
export class NativeCommandError extends Error {
  readonly command: string;
  constructor(command: string, message: string) {
    super(message);
    this.name = 'NativeCommandError';
    this.command = command;
  }
}

export const NATIVE_UNAVAILABLE_MESSAGE = 'この機能はデスクトップ版でのみ利用できます';

/**
 * Calls a native command with one object of named arguments. Resolves with the
 * command's JSON result; rejects with a NativeCommandError carrying the host's
 * message. The result is untyped: callers validate it.
 */
export async function invoke(
  command: string,
  args: Record<string, unknown> = {},
): Promise<unknown> {
  const h = handler();
  if (!h) throw new NativeCommandError(command, NATIVE_UNAVAILABLE_MESSAGE);
  let reply: unknown;
  try {
    reply = await h.postMessage({ command, args });
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    throw new NativeCommandError(command, message);
  }
  // The host answers with JSON text, so that keys keep the order it wrote them in.
  return typeof reply === 'string' ? (JSON.parse(reply) as unknown) : reply;
}

type Listener = (payload: unknown) => void;
const listeners = new Map<string, Set<Listener>>();

function deliver(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const listener of [...set]) {
    try {
      listener(payload);
    } catch (e) {
      console.error(`native event listener for ${name} failed`, e);
    }
  }
}

/** Subscribes to a native event such as "native-engine://job-status"; returns the unsubscribe. */
export function listen(name: string, listener: Listener): () => void {
  const w = hostWindow();
  if (w && w[EVENT_FUNCTION] !== deliver) w[EVENT_FUNCTION] = deliver;
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size === 0) listeners.delete(name);
  };
}

/** Installs the event entry point early, so no event is lost before the first listener. */
export function installNativeEvents(): void {
  const w = hostWindow();
  if (w) w[EVENT_FUNCTION] = deliver;
}
