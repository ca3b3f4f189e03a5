// State the side panels of one tab share: the filters of the list of
// changes (the review tab narrows by the same ones) and the tab's review
// marks. One per results store, so it lives and goes with its tab.

import { windowWorkspaceStorage } from '../autosave/workspaceDatabase';
import type { ResultsStore } from '../model/resultsStore';
import { ReviewMarks, type ReviewStorage } from '../review/reviewMarks';
import {
  parseComments,
  saveComments,
  type CommentCollection,
  type CommentStorage,
} from '../review/lineComments';
import { NO_FILTERS, type OutlineFilters } from './outlineFilter';

export interface CommentsState {
  readonly key: string | null;
  readonly comments: CommentCollection;
  /** False when the last change could not be stored (too large, or no storage). */
  readonly stored: boolean;
}

/** A line the user asked to comment on from the diff's gutter; `seq` tells requests apart. */
export interface CommentRequest {
  readonly side: 'left' | 'right';
  readonly lineNo: number;
  readonly seq: number;
}

export interface TabPanelState {
  readonly review: ReviewMarks;
  getFilters(): OutlineFilters;
  setFilters(change: (filters: OutlineFilters) => OutlineFilters): void;
  subscribeFilters(listener: () => void): () => void;
  getComments(): CommentsState;
  /** The pair on screen: its comments are read when the key changes. */
  useCommentsKey(key: string | null): void;
  changeComments(change: (comments: CommentCollection) => CommentCollection): void;
  /** The last line asked for from the gutter, which the comments tab's form takes. */
  getCommentRequest(): CommentRequest | null;
  requestComment(side: 'left' | 'right', lineNo: number): void;
  /** The form took the request: it is not taken again when the tab opens later. */
  takeCommentRequest(seq: number): void;
}

const states = new WeakMap<ResultsStore, TabPanelState>();

function reviewStorage(): (ReviewStorage & CommentStorage) | null {
  return windowWorkspaceStorage();
}

export function panelStateFor(
  results: ResultsStore,
  storage: (ReviewStorage & CommentStorage) | null = reviewStorage(),
): TabPanelState {
  let state = states.get(results);
  if (state) return state;
  let filters = NO_FILTERS;
  let comments: CommentsState = { key: null, comments: {}, stored: true };
  let commentRequest: CommentRequest | null = null;
  let requestSeq = 0;
  const listeners = new Set<() => void>();
  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  state = {
    review: new ReviewMarks(storage),
    getFilters: () => filters,
    setFilters(change) {
      const next = change(filters);
      if (next === filters) return;
      filters = next;
      tell();
    },
    getComments: () => comments,
    useCommentsKey(key) {
      if (key === comments.key) return;
      let text: string | null = null;
      try {
        text = key && storage ? storage.getItem(key) : null;
      } catch {
        text = null;
      }
      comments = { key, comments: key ? parseComments(text) : {}, stored: true };
      tell();
    },
    changeComments(change) {
      if (comments.key === null) return;
      const next = change(comments.comments);
      const stored = saveComments(storage, comments.key, next, Date.now());
      comments = { key: comments.key, comments: next, stored };
      tell();
    },
    getCommentRequest: () => commentRequest,
    requestComment(side, lineNo) {
      requestSeq += 1;
      commentRequest = { side, lineNo, seq: requestSeq };
      tell();
    },
    takeCommentRequest(seq) {
      if (commentRequest?.seq !== seq) return;
      commentRequest = null;
      tell();
    },
    subscribeFilters(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  states.set(results, state);
  return state;
}
