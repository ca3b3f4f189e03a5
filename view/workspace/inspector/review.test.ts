import { describe, expect, it, vi } from 'vitest';
import type { OutlineEntry } from '../model/resultsStore';
import {
  commentsKey,
  fnv1a,
  MAX_COMMENTS_TEXT,
  newComment,
  addComment,
  parseComments,
  saveComments,
  sortedComments,
  updateComment,
} from '../review/lineComments';
import {
  ASYNC_DIGEST_FROM,
  identityText,
  MAX_UNDO,
  platformDigest,
  REVIEW_STALE,
  REVIEW_UNREADABLE,
  ReviewMarks,
  reviewKey,
  reviewSourceText,
} from '../review/reviewMarks';
import { countLeaves, matchingLeaves, NO_FILTERS, nextUnreviewed } from './outlineFilter';

function memory() {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
}

const nodes: OutlineEntry[] = [
  { id: 'h1', label: 'first change', status: 'modified' },
  { id: 'h5', label: 'second', status: 'added' },
  { id: 'g', label: 'Sheet1', children: [{ id: 'g:c1', label: 'A1', status: 'modified' }] },
];
const source = (ignoreWhitespace: boolean) =>
  reviewSourceText({
    mode: 'diff',
    leftFilename: 'a',
    leftContent: 'x',
    leftNativeId: null,
    rightFilename: 'b',
    rightContent: 'y',
    rightNativeId: null,
    ignoreWhitespace,
    structuredDiff: false,
    appliedProfile: null,
    profileEvidence: null,
  });

describe('review marks', () => {
  it('come back on the same comparison, are absent under a toggled option, and return on toggling back', () => {
    const storage = memory();
    const marks = new ReviewMarks(storage);
    const same = identityText(source(false), 0, nodes);
    marks.setIdentity(same, nodes);
    expect(marks.mark(['h1', 'g', 'nope'], 'reviewed', 'ok')).toBe(1);
    const again = new ReviewMarks(storage);
    again.setIdentity(same, nodes);
    expect(again.getState().marks.get('h1')).toEqual({ status: 'reviewed', note: 'ok' });
    again.setIdentity(identityText(source(true), 0, nodes), nodes);
    expect(again.getState()).toMatchObject({ ready: true, stale: true, message: REVIEW_STALE });
    expect(again.getState().marks.size).toBe(0);
    again.setIdentity(same, nodes);
    expect(again.getState().marks.get('h1')?.status).toBe('reviewed');
    expect(reviewKey(same)).toMatch(/^kelvorin\.reviews\.v1\.[0-9a-f]{64}$/u);
  });

  it('drop marks of items that vanished, and read unreadable data as none', () => {
    const storage = memory();
    const identity = identityText(source(false), 0, nodes);
    storage.setItem(
      reviewKey(identity),
      JSON.stringify({
        version: 1,
        entries: [
          ['h1', 'on-hold', ''],
          ['gone', 'reviewed', ''],
          ['h5', 'weird', ''],
        ],
      }),
    );
    const marks = new ReviewMarks(storage);
    marks.setIdentity(identity, nodes);
    expect([...marks.getState().marks.keys()]).toEqual(['h1']);
    storage.setItem(reviewKey(identity), '{');
    const broken = new ReviewMarks(storage);
    broken.setIdentity(identity, nodes);
    expect(broken.getState()).toMatchObject({ ready: true, message: REVIEW_UNREADABLE });
  });

  it('keep 20 undo steps: the 21st action discards the oldest', () => {
    const marks = new ReviewMarks(memory());
    marks.setIdentity(identityText(source(false), 0, nodes), nodes);
    marks.mark(['h1'], 'reviewed');
    for (let i = 0; i < MAX_UNDO; i += 1) marks.mark(['h5'], i % 2 ? 'on-hold' : 'excluded');
    expect(marks.undoDepth()).toBe(MAX_UNDO);
    while (marks.undoLast());
    // The first step (before h1 was marked) is gone: h1 stays reviewed.
    expect(marks.getState().marks.get('h1')?.status).toBe('reviewed');
    expect(marks.getState().marks.has('h5')).toBe(false);
  });

  it('filter leaves by text with ancestors, diff status and review status, and find the next unreviewed', () => {
    const reviews = new Map([['h1', { status: 'reviewed' as const, note: '' }]]);
    expect(
      matchingLeaves(nodes, { ...NO_FILTERS, query: 'sheet1' }, reviews).map((l) => l.entry.id),
    ).toEqual(['g:c1']);
    expect(
      matchingLeaves(nodes, { ...NO_FILTERS, diffStatuses: new Set(['added']) }, reviews),
    ).toHaveLength(1);
    expect(
      matchingLeaves(nodes, { ...NO_FILTERS, reviewStatuses: new Set(['unreviewed']) }, reviews),
    ).toHaveLength(2);
    const all = matchingLeaves(nodes, NO_FILTERS, reviews);
    expect(countLeaves(all, reviews)).toMatchObject({ items: 3, changes: 3, unreviewed: 2 });
    expect(nextUnreviewed(all, reviews, 'g:c1')).toBe('h5');
  });
});

describe('line comments', () => {
  it('key a pair by FNV-1a of names and texts, and a native pair by its source ids', () => {
    expect(fnv1a('')).toBe('811c9dc5');
    expect(fnv1a('a')).toBe('e40c292c');
    expect(
      commentsKey({ leftFilename: 'a', rightFilename: 'b', leftText: 'x', rightText: 'y' }),
    ).toBe(`kelvorin.comments.v1:${fnv1a('a\u0000b\u0000x\u0000y')}`);
    expect(commentsKey({ leftSourceId: 's1', rightSourceId: 's2' })).toBe(
      'kelvorin.comments.v1:native:s1:s2',
    );
  });

  it('key the same pair the same way when asked again, and another pair another way', () => {
    const pair = (rightText: string) => ({
      leftFilename: 'a',
      rightFilename: 'b',
      leftText: 'x',
      rightText,
    });
    const y = `kelvorin.comments.v1:${fnv1a('a\u0000b\u0000x\u0000y')}`;
    const z = `kelvorin.comments.v1:${fnv1a('a\u0000b\u0000x\u0000z')}`;
    expect([pair('y'), pair('y'), pair('z'), pair('y')].map(commentsKey)).toEqual([y, y, z, y]);
  });

  it('are not stored past 500,000 characters, and an empty collection removes the key', () => {
    const storage = memory();
    const now = new Date(2026, 0, 1, 9, 5);
    let comments = addComment({}, newComment('right', 3, 'short', now));
    expect(saveComments(storage, 'k', comments, 1)).toBe(true);
    expect(parseComments(storage.getItem('k'))['right:3']![0]).toMatchObject({
      text: 'short',
      createdAt: '09:05',
      author: 'You',
    });
    const long = addComment(comments, newComment('left', 1, 'x'.repeat(MAX_COMMENTS_TEXT), now));
    expect(saveComments(storage, 'k', long, 2)).toBe(false);
    expect(parseComments(storage.getItem('k'))['left:1']).toBeUndefined();
    comments = updateComment(comments, comments['right:3']![0]!.id, () => null);
    expect(saveComments(storage, 'k', comments, 3)).toBe(true);
    expect(storage.map.has('k')).toBe(false);
  });

  it('drop malformed comments when read, and sort left before right by line', () => {
    const c = newComment('left', 2, 't', new Date());
    const text = JSON.stringify({
      v: 1,
      savedAt: 1,
      comments: { 'left:2': [c, { id: 1 }], 'right:0': [c], 'left:9': [] },
    });
    expect(Object.keys(parseComments(text))).toEqual(['left:2']);
    expect(parseComments('nope')).toEqual({});
    const sorted = sortedComments({
      'right:1': [newComment('right', 1, 'r', new Date())],
      'left:5': [newComment('left', 5, 'l', new Date())],
    });
    expect(sorted.map((x) => x.side)).toEqual(['left', 'right']);
  });
});

describe('review marks of a large comparison', () => {
  const big = identityText('x'.repeat(ASYNC_DIGEST_FROM) + 'ü', 0, nodes);

  it('are kept under the same key whether the platform or the script digests the identity', async () => {
    const digest = platformDigest();
    expect(digest).not.toBeNull();
    expect(await digest!(big)).toBe(reviewKey(big));
    const storage = memory();
    const marks = new ReviewMarks(storage);
    marks.setIdentity(big, nodes);
    expect(marks.getState().ready).toBe(false);
    await vi.waitFor(() => expect(marks.getState().ready).toBe(true));
    expect(marks.mark(['h1'], 'reviewed')).toBe(1);
    expect(storage.map.has(reviewKey(big))).toBe(true);
  });

  it('follow the newest identity when an older digest finishes late', async () => {
    const pending: ((key: string) => void)[] = [];
    const marks = new ReviewMarks(
      memory(),
      (identity) => new Promise((resolve) => pending.push(() => resolve(reviewKey(identity)))),
    );
    marks.setIdentity(big, nodes);
    marks.setIdentity(null, nodes);
    pending[0]!('');
    await Promise.resolve();
    await Promise.resolve();
    expect(marks.getState()).toMatchObject({ ready: false, message: null });
    expect(marks.mark(['h1'], 'reviewed')).toBe(0);
  });
});
