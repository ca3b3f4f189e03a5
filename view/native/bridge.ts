// The page's side of the native command bridge. Inside the program the host
// installs a script-message handler; in a plain browser there is none, and the
// features that need the native core are not offered.

import type { z } from 'zod';
import {
  nativeCommandResults,
  nativeEvents,
  type NativeCommandArgs,
  type NativeCommandName,
  type NativeCommandResult,
  type NativeEventName,
  type NativeEventPayload,
} from './nativeCommands';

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

/** Deepest nesting of arguments sent; real arguments are a few levels deep. */
export const MAX_ARGUMENT_DEPTH = 256;

class ArgumentShapeError extends Error {}

function isPlainObject(value: object): boolean {
  const proto: unknown = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

// A copy of `value` made of JSON values only, or a thrown ArgumentShapeError
// saying where it is not. The web engine silently drops a message it cannot
// serialise, and the call would then never settle; sending the checked copy
// also keeps getters from handing the host something else.
function plainJson(value: unknown, path: string, depth: number, open: Set<object>): unknown {
  if (value === null || typeof value === 'string' || typeof value === 'boolean') return value;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) throw new ArgumentShapeError(`${path} が有限の数値ではありません`);
    return value;
  }
  if (typeof value === 'function') throw new ArgumentShapeError(`${path} に関数は渡せません`);
  if (typeof value === 'symbol') throw new ArgumentShapeError(`${path} にシンボルは渡せません`);
  if (typeof value === 'bigint') throw new ArgumentShapeError(`${path} に BigInt は渡せません`);
  if (typeof value === 'undefined') throw new ArgumentShapeError(`${path} が undefined です`);
  if (depth >= MAX_ARGUMENT_DEPTH) {
    throw new ArgumentShapeError(`入れ子が深すぎます（${MAX_ARGUMENT_DEPTH}段まで）`);
  }
  if (open.has(value)) throw new ArgumentShapeError(`${path} が循環参照しています`);
  open.add(value);
  try {
    if (Array.isArray(value)) {
      const out: unknown[] = [];
      for (let i = 0; i < value.length; i++) {
        out.push(plainJson(value[i], `${path}[${i}]`, depth + 1, open));
      }
      return out;
    }
    if (!isPlainObject(value)) {
      throw new ArgumentShapeError(`${path} は単純なオブジェクトではありません`);
    }
    const out: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) {
      // An absent optional key may be written as undefined; JSON leaves it out.
      if (item === undefined) continue;
      out[key] = plainJson(item, `${path}.${key}`, depth + 1, open);
    }
    return out;
  } finally {
    open.delete(value);
  }
}

function checkedArguments(command: string, args: unknown): Record<string, unknown> {
  try {
    if (typeof args !== 'object' || args === null || Array.isArray(args)) {
      throw new ArgumentShapeError('引数はオブジェクトで渡します');
    }
    return plainJson(args, 'args', 0, new Set()) as Record<string, unknown>;
  } catch (e) {
    if (!(e instanceof ArgumentShapeError)) throw e;
    throw new NativeCommandError(command, `コマンド ${command} の引数を送れません: ${e.message}`);
  }
}

// The host sends each reply as JSON text so that keys keep the order they were
// written in; an older host hands the value itself. A string that is not JSON
// text can only be such a value (a diff text, say).
function replyValue(reply: unknown): unknown {
  if (typeof reply !== 'string') return reply;
  try {
    return JSON.parse(reply) as unknown;
  } catch {
    return reply;
  }
}

/**
 * Calls a native command with one object of named arguments. Resolves with the
 * command's result, checked against its schema; rejects with a
 * NativeCommandError carrying the host's message, or at once, without calling
 * the host, when the arguments are not plain JSON.
 */
export async function invokeCommand<K extends NativeCommandName>(
  command: K,
  args: NativeCommandArgs[K],
): Promise<NativeCommandResult<K>> {
  const schema = (nativeCommandResults as Record<string, z.ZodType | undefined>)[command];
  if (!schema) throw new NativeCommandError(command, `コマンド ${command} はありません`);
  const sent = checkedArguments(command, args);
  const h = handler();
  if (!h) throw new NativeCommandError(command, NATIVE_UNAVAILABLE_MESSAGE);
  let reply: unknown;
  try {
    reply = await h.postMessage({ command, args: sent });
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    throw new NativeCommandError(command, message);
  }
  const parsed = schema.safeParse(replyValue(reply));
  if (!parsed.success) {
    const first = parsed.error.issues[0];
    const where = first && first.path.length > 0 ? `${first.path.join('.')}: ` : '';
    throw new NativeCommandError(
      command,
      `コマンド ${command} の応答を読み取れませんでした（${where}${first?.message ?? '形式が違います'}）`,
    );
  }
  return parsed.data as NativeCommandResult<K>;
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

/**
 * Subscribes to a native event with a known payload; a payload that does not
 * fit its schema is reported on the console and not delivered.
 */
export function listenNativeEvent<K extends NativeEventName>(
  name: K,
  listener: (payload: NativeEventPayload<K>) => void,
): () => void {
  const schema: z.ZodType = nativeEvents[name];
  return listen(name, (payload) => {
    const parsed = schema.safeParse(replyValue(payload));
    if (parsed.success) listener(parsed.data as NativeEventPayload<K>);
    else console.error(`native event ${name} has an unexpected payload`, parsed.error.issues);
  });
}

/** Installs the event entry point early, so no event is lost before the first listener. */
export function installNativeEvents(): void {
  const w = hostWindow();
  if (w) w[EVENT_FUNCTION] = deliver;
}
