import { hashUtf16, type KeyHasher } from './lineHash';

// Interning turns keys (line contents, token texts) into small integers so
// the alignment compares numbers instead of strings. An open-addressing table
// is markedly quicker here than a Map on freshly sliced strings, whose
// engine-side hashing dominates a large plain diff.

export interface InternedPair {
  readonly left: Int32Array;
  readonly right: Int32Array;
}

class KeyTable {
  private slots: Int32Array;
  private mask: number;
  private readonly keys: string[] = [];
  private hashes: Int32Array;

  constructor(expected: number) {
    let capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    this.slots = new Int32Array(capacity).fill(-1);
    this.mask = capacity - 1;
    this.hashes = new Int32Array(Math.max(16, expected));
  }

  idOf(key: string, h: number): number {
    const { slots, mask, keys, hashes } = this;
    for (let slot = h & mask; ; slot = (slot + 1) & mask) {
      const id = slots[slot] as number;
      if (id < 0) return this.add(slot, key, h);
      if (hashes[id] === h && keys[id] === key) return id;
    }
  }

  private add(slot: number, key: string, h: number): number {
    const id = this.keys.length;
    if (id === this.hashes.length) {
      const grown = new Int32Array(id * 2);
      grown.set(this.hashes);
      this.hashes = grown;
    }
    this.keys.push(key);
    this.hashes[id] = h;
    this.slots[slot] = id;
    if ((id + 1) * 2 > this.slots.length) this.rehash();
    return id;
  }

  private rehash(): void {
    const slots = new Int32Array(this.slots.length * 2).fill(-1);
    const mask = slots.length - 1;
    for (let id = 0; id < this.keys.length; id++) {
      let slot = (this.hashes[id] as number) & mask;
      while ((slots[slot] as number) >= 0) slot = (slot + 1) & mask;
      slots[slot] = id;
    }
    this.slots = slots;
    this.mask = mask;
  }
}

/** Keys with their hashes, computed by the caller while it read them. */
export interface HashedKeys {
  readonly keys: readonly string[];
  readonly hashes: Int32Array;
  /** The function that gave `hashes`, for looking up other keys. */
  readonly hash: KeyHasher;
}

/** Interns two key lists, hashing every key over UTF-16 code units. */
export function internPair(left: readonly string[], right: readonly string[]): InternedPair {
  const hashes = new Int32Array(left.length);
  for (let i = 0; i < left.length; i++) hashes[i] = hashUtf16(left[i] as string);
  return internGuidedPair({ keys: left, hashes, hash: hashUtf16 }, [...right]);
}

/**
 * Interns two key lists. The right list usually repeats the left one in
 * order (the common case of a diff), so each right key is first compared with
 * the left key at the position the last match suggests, and only a miss pays
 * for hashing and a look-up. Ids stay exact: equal keys get equal ids, since
 * every left key is in the table before the right side starts.
 *
 * With `shareEqual`, a right key found equal to its guess is replaced in the
 * array by the left string, so a large diff keeps one copy of each shared
 * line alive instead of two.
 */
export function internGuidedPair(
  left: HashedKeys,
  right: string[],
  shareEqual = false,
): InternedPair {
  const [leftIds, rightIds] = internGuided(left, [right], shareEqual);
  return { left: leftIds as Int32Array, right: rightIds as Int32Array };
}

/**
 * The same for several lists guided by one: the first list's keys enter the
 * table once, and each other list is looked up against it (a three-way
 * merge aligns the base with each side).
 */
export function internGuided(
  left: HashedKeys,
  others: readonly string[][],
  shareEqual = false,
): Int32Array[] {
  const leftKeys = left.keys;
  // Sized for the left side: the others mostly repeat it, and the table grows.
  const table = new KeyTable(leftKeys.length);
  const leftIds = new Int32Array(leftKeys.length);
  // The last left index of each id (left ids are below the left length), to
  // re-aim the guess after a look-up.
  const lastLeftIndex = new Int32Array(leftKeys.length).fill(-1);
  for (let i = 0; i < leftKeys.length; i++) {
    const id = table.idOf(leftKeys[i] as string, left.hashes[i] as number);
    leftIds[i] = id;
    lastLeftIndex[id] = i;
  }
  const out = [leftIds];
  for (const right of others) {
    const rightIds = new Int32Array(right.length);
    let drift = 0;
    for (let j = 0; j < right.length; j++) {
      const key = right[j] as string;
      const guess = j + drift;
      if (guess < leftKeys.length && leftKeys[guess] === key) {
        rightIds[j] = leftIds[guess] as number;
        if (shareEqual) right[j] = leftKeys[guess] as string;
        continue;
      }
      const id = table.idOf(key, left.hash(key));
      rightIds[j] = id;
      if (id < leftKeys.length && (lastLeftIndex[id] as number) >= 0) {
        drift = (lastLeftIndex[id] as number) - j;
      }
    }
    out.push(rightIds);
  }
  return out;
}
