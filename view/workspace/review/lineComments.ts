// Comments on single lines of a text comparison, kept on the device under a
// short hash of the two names and texts. A collection too large to store is
// kept on screen only; unreadable stored data reads as no comments.

export const COMMENTS_KEY_PREFIX = 'kelvorin.comments.v1:';
export const MAX_COMMENTS_TEXT = 500_000;

export type CommentSide = 'left' | 'right';

export interface LineComment {
  readonly id: string;
  readonly side: CommentSide;
  readonly lineNo: number;
  readonly text: string;
  readonly author: string;
  readonly createdAt: string;
  readonly resolved: boolean;
}

/** Comments by "side:line". */
export type CommentCollection = Readonly<Record<string, readonly LineComment[]>>;

/** 32-bit FNV-1a over UTF-16 code units, as 8 lower-case hex digits. */
export function fnv1a(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export function commentsKey(
  pair:
    | { leftFilename: string; rightFilename: string; leftText: string; rightText: string }
    | { leftSourceId: string; rightSourceId: string },
): string {
  if ('leftSourceId' in pair)
    return `${COMMENTS_KEY_PREFIX}native:${pair.leftSourceId}:${pair.rightSourceId}`;
  // Every render of a comparison asks again with the same texts; hashing two
  // large texts each time held the window still for a tenth of a second.
  const parts = [pair.leftFilename, pair.rightFilename, pair.leftText, pair.rightText];
  if (lastKey !== null && parts.every((part, i) => part === lastKey!.parts[i])) return lastKey.key;
  const key = COMMENTS_KEY_PREFIX + fnv1a(parts.join('\u0000'));
  lastKey = { parts, key };
  return key;
}

let lastKey: { readonly parts: readonly string[]; readonly key: string } | null = null;

function isComment(value: unknown, side: string, line: number): value is LineComment {
  if (typeof value !== 'object' || value === null) return false;
  const c = value as Record<string, unknown>;
  return (
    typeof c.id === 'string' &&
    c.side === side &&
    c.lineNo === line &&
    typeof c.text === 'string' &&
    typeof c.author === 'string' &&
    typeof c.createdAt === 'string' &&
    typeof c.resolved === 'boolean'
  );
}

export function parseComments(text: string | null): CommentCollection {
  if (text === null) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof parsed !== 'object' || parsed === null) return {};
  const record = parsed as Record<string, unknown>;
  if (record.v !== 1 || typeof record.comments !== 'object' || record.comments === null) return {};
  const out: Record<string, LineComment[]> = {};
  for (const [key, list] of Object.entries(record.comments as Record<string, unknown>)) {
    const match = /^(left|right):([1-9]\d*)$/u.exec(key);
    if (!match || !Array.isArray(list)) continue;
    const kept = list.filter((c) => isComment(c, match[1]!, Number(match[2])));
    if (kept.length > 0) out[key] = kept;
  }
  return out;
}

export interface CommentStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** Writes the collection; false when it is too large to store (it stays on screen). */
export function saveComments(
  storage: CommentStorage | null,
  key: string,
  comments: CommentCollection,
  now: number,
): boolean {
  try {
    if (!storage) return false;
    if (Object.keys(comments).length === 0) {
      storage.removeItem(key);
      return true;
    }
    const text = JSON.stringify({ v: 1, savedAt: now, comments });
    if (text.length > MAX_COMMENTS_TEXT) return false;
    storage.setItem(key, text);
    return true;
  } catch {
    // A full or disabled storage only costs the comments' persistence.
    return false;
  }
}

let counter = 0;
export function newComment(
  side: CommentSide,
  lineNo: number,
  text: string,
  now: Date,
): LineComment {
  counter += 1;
  const hh = String(now.getHours()).padStart(2, '0');
  const mm = String(now.getMinutes()).padStart(2, '0');
  return {
    id: `c${now.getTime()}_${counter}`,
    side,
    lineNo,
    text,
    author: 'You',
    createdAt: `${hh}:${mm}`,
    resolved: false,
  };
}

export function addComment(comments: CommentCollection, comment: LineComment): CommentCollection {
  const key = `${comment.side}:${comment.lineNo}`;
  return { ...comments, [key]: [...(comments[key] ?? []), comment] };
}

export function updateComment(
  comments: CommentCollection,
  id: string,
  change: (c: LineComment) => LineComment | null,
): CommentCollection {
  const out: Record<string, readonly LineComment[]> = {};
  for (const [key, list] of Object.entries(comments)) {
    const next = list.flatMap((c) => {
      if (c.id !== id) return [c];
      const changed = change(c);
      return changed ? [changed] : [];
    });
    if (next.length > 0) out[key] = next;
  }
  return out;
}

/** Left before right, then by line. */
export function sortedComments(comments: CommentCollection): LineComment[] {
  return Object.values(comments)
    .flat()
    .sort((a, b) => (a.side === b.side ? a.lineNo - b.lineNo : a.side === 'left' ? -1 : 1));
}
