// FNV-1a hashes of lines for interning. Reading every character of a large
// text through charCodeAt costs more than the whole alignment, so texts with
// LF breaks only are hashed over their UTF-8 bytes: the encoder is native and
// a byte array reads several times faster. Any key looked up later must then
// be hashed the same way (`hashUtf8`).

const FNV_OFFSET = 0x811c9dc5 | 0;
const FNV_PRIME = 16777619;

export type KeyHasher = (key: string) => number;

/** FNV-1a over UTF-16 code units. */
export const hashUtf16: KeyHasher = (key) => {
  let h = FNV_OFFSET;
  for (let i = 0; i < key.length; i++) h = Math.imul(h ^ key.charCodeAt(i), FNV_PRIME);
  return h;
};

const encoder = new TextEncoder();
let scratch = new Uint8Array(1024);

function encode(text: string): number {
  // Three bytes per code unit is the UTF-8 worst case.
  if (scratch.length < text.length * 3) scratch = new Uint8Array(text.length * 3);
  return encoder.encodeInto(text, scratch).written;
}

/**
 * FNV-1a over UTF-8 bytes. Lone surrogates encode as U+FFFD, so two different
 * keys may share a hash; the table compares the keys themselves on a match.
 */
export const hashUtf8: KeyHasher = (key) => {
  const length = encode(key);
  const bytes = scratch;
  let h = FNV_OFFSET;
  for (let i = 0; i < length; i++) h = Math.imul(h ^ (bytes[i] as number), FNV_PRIME);
  return h;
};

/** `hashUtf8` of each LF-separated line of `text`, which holds no CR. */
export function hashUtf8Lines(text: string, lineCount: number): Int32Array {
  const length = encode(text);
  const bytes = scratch;
  const hashes = new Int32Array(lineCount);
  let h = FNV_OFFSET;
  let line = 0;
  for (let i = 0; i < length; i++) {
    const byte = bytes[i] as number;
    if (byte === 10) {
      hashes[line++] = h;
      h = FNV_OFFSET;
    } else {
      h = Math.imul(h ^ byte, FNV_PRIME);
    }
  }
  if (line < lineCount) hashes[line] = h;
  return hashes;
}
