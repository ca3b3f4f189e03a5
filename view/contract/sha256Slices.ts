// The SHA-256 of a long text without holding the page's thread: hashing the
// identity of a comparison of two 3 MB texts in one go held the window still
// for half a second. The platform's digest runs off the thread; where there is
// none, the text is hashed a slice at a time, the thread given back between.

import { bytesToHex, sha256Blocks, sha256Finish, sha256Initial, utf8Bytes } from './sha256';

/** Characters hashed between two returns to the event loop (about 10 ms in the window). */
export const SLICE_CHARS = 1 << 14;

export interface SliceOptions {
  readonly signal?: AbortSignal;
  readonly sliceChars?: number;
  /** Waits before the next slice; the next turn of the event loop by default. */
  readonly pause?: () => Promise<void>;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * The same hex digest as `sha256Hex(text).value` (the text as UTF-8, a lone
 * surrogate as U+FFFD), computed over several turns of the event loop.
 * Rejects with the signal's reason once it is aborted.
 */
export async function sha256HexInSlices(text: string, options: SliceOptions = {}): Promise<string> {
  const sliceChars = Math.max(2, options.sliceChars ?? SLICE_CHARS);
  const pause = options.pause ?? nextTurn;
  const h = sha256Initial();
  let carry: Uint8Array = new Uint8Array(0);
  let total = 0;
  for (let at = 0; at < text.length;) {
    if (at > 0) await pause();
    options.signal?.throwIfAborted();
    let end = Math.min(text.length, at + sliceChars);
    // A surrogate pair stays in one slice, so that it is encoded as one character.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    const encoded = utf8Bytes(text.slice(at, end));
    const bytes = carry.length === 0 ? encoded : joined(carry, encoded);
    const whole = bytes.length - (bytes.length % 64);
    sha256Blocks(h, bytes, 0, whole);
    carry = bytes.slice(whole);
    total += bytes.length - carry.length;
    at = end;
  }
  options.signal?.throwIfAborted();
  return bytesToHex(sha256Finish(h, carry, total + carry.length));
}

function joined(a: Uint8Array, b: Uint8Array): Uint8Array {
  const out = new Uint8Array(a.length + b.length);
  out.set(a);
  out.set(b, a.length);
  return out;
}

/** The same hex digest as `sha256Hex(text).value`, taken by the platform where it can. */
export async function sha256HexAsync(text: string, options: SliceOptions = {}): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (subtle === undefined) return sha256HexInSlices(text, options);
  const digest = await subtle.digest('SHA-256', utf8Bytes(text) as Uint8Array<ArrayBuffer>);
  options.signal?.throwIfAborted();
  return bytesToHex(new Uint8Array(digest));
}
