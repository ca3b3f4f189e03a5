// Review marks of one comparison: a status and a note per item of the list
// of changes, kept on the device under the digest of exactly what is
// compared (inputs, settings and the list itself), so that they return with
// the same comparison and are never laid over a different one.

import { bytesToHex, sha256Hex, utf8Bytes } from '../../contract/sha256';
import type { OutlineEntry } from '../model/resultsStore';

export const REVIEW_KEY_PREFIX = 'kelvorin.reviews.v1.';
export const MAX_NOTE = 4000;
export const MAX_UNDO = 20;

export const REVIEW_STATUSES = [
  'unreviewed',
  'reviewed',
  'needs-action',
  'on-hold',
  'excluded',
] as const;
export type ReviewStatus = (typeof REVIEW_STATUSES)[number];
export const REVIEW_LABELS: Readonly<Record<ReviewStatus, string>> = {
  unreviewed: '未確認',
  reviewed: '確認済み',
  'needs-action': '要対応',
  'on-hold': '保留',
  excluded: '対象外',
};

export interface Review {
  readonly status: ReviewStatus;
  readonly note: string;
}
export type ReviewMap = ReadonlyMap<string, Review>;

export const REVIEW_CHECKING = '比較結果を確認しています…';
export const REVIEW_STALE =
  '比較対象・条件・結果が変わりました。以前の確認状態は適用していません。';
export const REVIEW_NO_IDENTITY = '比較結果を識別できないため、レビューを保存できません。';
export const REVIEW_PDF_FAILED =
  'PDF原本を確認できないため、レビューを保存できません。ファイルを選び直してください。';
export const REVIEW_UNREADABLE =
  '保存済みのレビューを読み込めませんでした。この画面では操作できます。';
export const REVIEW_WRITE_FAILED =
  'レビューを端末に保存できませんでした。画面を閉じると今回の変更は失われます。';

/** What the comparison is made of, in the order its identity lists them. */
export interface ReviewSourceParts {
  readonly mode: string;
  readonly leftFilename: string;
  readonly leftContent: string;
  readonly leftNativeId: string | null;
  readonly rightFilename: string;
  readonly rightContent: string;
  readonly rightNativeId: string | null;
  readonly ignoreWhitespace: boolean;
  readonly structuredDiff: boolean;
  readonly appliedProfile: unknown;
  readonly profileEvidence: unknown;
}

export function reviewSourceText(
  parts: ReviewSourceParts,
  pdfDigests?: readonly [string | null, string | null],
): string {
  const text = JSON.stringify([
    'connected-review-v1',
    parts.mode,
    parts.leftFilename,
    parts.leftContent,
    parts.leftNativeId,
    parts.rightFilename,
    parts.rightContent,
    parts.rightNativeId,
    parts.ignoreWhitespace,
    parts.structuredDiff,
    parts.appliedProfile ?? null,
    parts.profileEvidence ?? null,
  ]);
  return pdfDigests ? JSON.stringify([text, pdfDigests[0], pdfDigests[1]]) : text;
}

export function identityText(
  source: string,
  revision: number,
  nodes: readonly OutlineEntry[],
): string {
  return JSON.stringify([source, revision, nodes]);
}

export function reviewKey(identity: string): string {
  return REVIEW_KEY_PREFIX + sha256Hex(identity).value;
}

/**
 * From this many characters on, the identity is digested by the platform's own SHA-256 off the
 * main thread: identities hold both inputs whole (a picture's data URL, a workbook's contents), and
 * hashing tens of megabytes in script held the window for half a second. Both digest the text's
 * UTF-8 bytes (a lone surrogate as U+FFFD), so the stored keys are the same either way.
 */
export const ASYNC_DIGEST_FROM = 1 << 20;

export type IdentityDigest = (identity: string) => Promise<string>;

/** The platform's digest, or null where the page has none (then the script's digest is used). */
export function platformDigest(): IdentityDigest | null {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return null;
  return async (identity) => {
    const digest = await subtle.digest('SHA-256', utf8Bytes(identity) as Uint8Array<ArrayBuffer>);
    return REVIEW_KEY_PREFIX + bytesToHex(new Uint8Array(digest));
  };
}

/** The reviewable items: the leaves of the list, in order. */
export function leafIds(nodes: readonly OutlineEntry[]): string[] {
  const out: string[] = [];
  const walk = (entries: readonly OutlineEntry[]) => {
    for (const e of entries) {
      if (e.children && e.children.length > 0) walk(e.children);
      else out.push(e.id);
    }
  };
  walk(nodes);
  return out;
}

const isStatus = (value: unknown): value is ReviewStatus =>
  typeof value === 'string' && (REVIEW_STATUSES as readonly string[]).includes(value);

/** Stored marks narrowed to the leaves of the list; null when the stored text is unreadable. */
export function parseStoredReviews(
  text: string,
  leaves: ReadonlySet<string>,
): Map<string, Review> | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const record = parsed as Record<string, unknown>;
  if (record.version !== 1 || !Array.isArray(record.entries)) return null;
  const marks = new Map<string, Review>();
  for (const entry of record.entries) {
    if (!Array.isArray(entry) || entry.length !== 3) continue;
    const [id, status, note] = entry as unknown[];
    if (typeof id !== 'string' || typeof note !== 'string' || !isStatus(status)) continue;
    if (!leaves.has(id) || note.length > MAX_NOTE) continue;
    marks.set(id, { status, note });
  }
  return marks;
}

export function serializeReviews(marks: ReviewMap): string {
  return JSON.stringify({
    version: 1,
    entries: [...marks].map(([id, r]) => [id, r.status, r.note]),
  });
}

export interface ReviewState {
  /** Marks for the identity of now can be read and written. */
  readonly ready: boolean;
  readonly marks: ReviewMap;
  readonly message: string | null;
  readonly stale: boolean;
  readonly canUndo: boolean;
  readonly writeFailed: boolean;
}

export interface ReviewStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/**
 * The marks of whatever comparison is on screen. `setIdentity` is called
 * with every identity text (null while there is nothing to review); the
 * digest is taken only when the text changes.
 */
export class ReviewMarks {
  private identity: string | null = null;
  private key: string | null = null;
  private leaves: ReadonlySet<string> = new Set();
  private marks: Map<string, Review> = new Map();
  private undo: Map<string, Review>[] = [];
  private state: ReviewState = {
    ready: false,
    marks: new Map(),
    message: null,
    stale: false,
    canUndo: false,
    writeFailed: false,
  };
  private readonly listeners = new Set<() => void>();
  // Counts identities set, so that a digest finished after a newer identity is dropped.
  private generation = 0;

  constructor(
    private readonly storage: ReviewStorage | null,
    private readonly digest: IdentityDigest | null = platformDigest(),
  ) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  getState = (): ReviewState => this.state;

  /** A new comparison, or none (`identity` null), or one that cannot be identified (`failure`). */
  setIdentity(identity: string | null, nodes: readonly OutlineEntry[], failure?: string): void {
    if (identity === this.identity && failure === undefined) return;
    const hadMarks = this.marks.size > 0 || this.state.stale;
    const generation = ++this.generation;
    this.identity = identity;
    this.marks = new Map();
    this.undo = [];
    this.key = null;
    if (failure !== undefined) {
      this.set({ ready: false, message: failure, stale: false, writeFailed: false });
      return;
    }
    const leaves = leafIds(nodes);
    if (identity === null || leaves.length === 0) {
      this.set({ ready: false, message: null, stale: false, writeFailed: false });
      return;
    }
    this.leaves = new Set(leaves);
    if (this.digest && identity.length >= ASYNC_DIGEST_FROM) {
      // Not ready until the digest is known: marks made meanwhile would have no key to go under.
      this.set({ ready: false, message: null, stale: false, writeFailed: false });
      this.digest(identity).then(
        (key) => {
          if (generation === this.generation) this.open(key, hadMarks);
        },
        () => {
          if (generation !== this.generation) return;
          this.set({ ready: false, message: REVIEW_NO_IDENTITY, stale: false, writeFailed: false });
        },
      );
      return;
    }
    let key: string;
    try {
      key = reviewKey(identity);
    } catch {
      this.set({ ready: false, message: REVIEW_NO_IDENTITY, stale: false, writeFailed: false });
      return;
    }
    this.open(key, hadMarks);
  }

  /** Reads the marks stored under the comparison's key. */
  private open(key: string, hadMarks: boolean): void {
    this.key = key;
    let text: string | null = null;
    try {
      text = this.storage?.getItem(key) ?? null;
    } catch {
      text = null;
    }
    if (text === null) {
      this.set({
        ready: true,
        message: hadMarks ? REVIEW_STALE : null,
        stale: hadMarks,
        writeFailed: false,
      });
      return;
    }
    const stored = parseStoredReviews(text, this.leaves);
    if (stored === null) {
      this.set({ ready: true, message: REVIEW_UNREADABLE, stale: false, writeFailed: false });
      return;
    }
    this.marks = stored;
    const stale = hadMarks && stored.size === 0;
    this.set({ ready: true, message: stale ? REVIEW_STALE : null, stale, writeFailed: false });
  }

  /** Marks items; ids that are not leaves of the list are left out. */
  mark(ids: readonly string[], status: ReviewStatus, note?: string): number {
    if (!this.state.ready) return 0;
    const targets = ids.filter((id) => this.leaves.has(id));
    if (targets.length === 0) return 0;
    this.undo.push(new Map(this.marks));
    if (this.undo.length > MAX_UNDO) this.undo.shift();
    const next = new Map(this.marks);
    for (const id of targets) {
      const existing = next.get(id);
      next.set(id, { status, note: (note ?? existing?.note ?? '').slice(0, MAX_NOTE) });
    }
    this.marks = next;
    this.persist();
    return targets.length;
  }

  undoLast(): boolean {
    const previous = this.undo.pop();
    if (!previous || !this.state.ready) return false;
    this.marks = previous;
    this.persist();
    return true;
  }

  undoDepth(): number {
    return this.undo.length;
  }

  private persist(): void {
    let writeFailed = false;
    try {
      if (!this.storage || !this.key) throw new Error('no storage');
      this.storage.setItem(this.key, serializeReviews(this.marks));
    } catch {
      writeFailed = true;
    }
    const message = writeFailed
      ? REVIEW_WRITE_FAILED
      : this.state.message === REVIEW_UNREADABLE
        ? REVIEW_UNREADABLE
        : null;
    this.set({ ready: true, message, stale: false, writeFailed });
  }

  private set(partial: Omit<ReviewState, 'marks' | 'canUndo'>): void {
    this.state = { ...partial, marks: new Map(this.marks), canUndo: this.undo.length > 0 };
    for (const listener of [...this.listeners]) listener();
  }
}
