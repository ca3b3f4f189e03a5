// A text comparison carried inside a link: the payload as JSON, raw DEFLATE,
// then base64url without padding, after "#d=" so that no server receives it.
// Reading is bounded: an over-long value is refused before decoding, and
// inflating stops as soon as its output passes the cap.

import { deflateSync, Inflate } from 'fflate';

export const MAX_SHARE_VALUE = 60_000;
export const MAX_SHARE_PAYLOAD_BYTES = 512_000;
export const PAYLOAD_TOO_LARGE = 'Share payload is too large.';
/** Input handed to the inflater per step: at most ~1032 × this much output appears at once. */
const INFLATE_STEP = 64;

export interface SharePayload {
  readonly leftFilename: string;
  readonly rightFilename: string;
  readonly leftContent: string;
  readonly rightContent: string;
}

export function toBase64Url(bytes: Uint8Array): string {
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return btoa(binary).replace(/\+/gu, '-').replace(/\//gu, '_').replace(/=+$/u, '');
}

export function fromBase64Url(value: string): Uint8Array {
  const base64 = value.replace(/-/gu, '+').replace(/_/gu, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The parameter value for a payload, or null when even the uncompressed form fails. */
export function encodeSharePayload(
  payload: SharePayload,
  compress: (bytes: Uint8Array) => Uint8Array = (bytes) => deflateSync(bytes, { level: 9 }),
): string | null {
  const json = JSON.stringify({
    leftFilename: payload.leftFilename,
    rightFilename: payload.rightFilename,
    leftContent: payload.leftContent,
    rightContent: payload.rightContent,
  });
  const bytes = new TextEncoder().encode(json);
  try {
    return toBase64Url(compress(bytes));
  } catch {
    try {
      return toBase64Url(bytes);
    } catch {
      return null;
    }
  }
}

/** Raw inflate that gives up once its output passes `cap` bytes. */
export function inflateCapped(bytes: Uint8Array, cap: number): Uint8Array {
  const chunks: Uint8Array[] = [];
  let total = 0;
  let ended = false;
  const inflater = new Inflate((chunk, final) => {
    total += chunk.length;
    if (total > cap) throw new Error(PAYLOAD_TOO_LARGE);
    chunks.push(chunk);
    if (final) ended = true;
  });
  for (let i = 0; i < bytes.length && !ended; i += INFLATE_STEP) {
    const end = Math.min(bytes.length, i + INFLATE_STEP);
    inflater.push(bytes.subarray(i, end), end === bytes.length);
  }
  if (!ended) throw new Error('Truncated share payload.');
  const out = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

function payloadOf(value: unknown): SharePayload | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const fields = ['leftFilename', 'rightFilename', 'leftContent', 'rightContent'] as const;
  if (!fields.every((f) => typeof record[f] === 'string')) return null;
  return {
    leftFilename: record.leftFilename as string,
    rightFilename: record.rightFilename as string,
    leftContent: record.leftContent as string,
    rightContent: record.rightContent as string,
  };
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

/** The payload of a parameter value, or null for anything that does not decode within the caps. */
export function decodeSharePayload(value: string): SharePayload | null {
  if (value.length > MAX_SHARE_VALUE) return null;
  let bytes: Uint8Array;
  try {
    bytes = fromBase64Url(value);
  } catch {
    return null;
  }
  let text: string | null = null;
  try {
    text = strictUtf8.decode(inflateCapped(bytes, MAX_SHARE_PAYLOAD_BYTES));
  } catch (error) {
    if (error instanceof Error && error.message === PAYLOAD_TOO_LARGE) return null;
    text = null;
  }
  if (text === null) {
    // Not compressed: the bytes are the JSON text itself, under the same cap.
    if (bytes.length > MAX_SHARE_PAYLOAD_BYTES) return null;
    try {
      text = strictUtf8.decode(bytes);
    } catch {
      return null;
    }
  }
  try {
    return payloadOf(JSON.parse(text));
  } catch {
    return null;
  }
}

/** The link: this address without its query, the fragment carrying the value. */
export function shareLink(location: { origin: string; pathname: string }, value: string): string {
  return `${location.origin}${location.pathname}#d=${value}`;
}

export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

export type SizeGrade = 'ok' | 'warn' | 'hot';
export function sizeGrade(bytes: number): SizeGrade {
  if (bytes <= 4096) return 'ok';
  if (bytes <= 16384) return 'warn';
  return 'hot';
}
