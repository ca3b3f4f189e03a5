// Keeps a tab's review marks on the comparison on screen: the identity text
// is built from the inputs, the settings and the published list, with the
// digests of PDF originals when a side is a PDF.

import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { sha256Hex } from '../../contract/sha256';
import { sha256HexAsync } from '../../contract/sha256Slices';
import { isLoading, showsIntake } from '../intake/inputProblem';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { OutlineEntry, ResultsStore } from '../model/resultsStore';
import {
  identityText,
  REVIEW_KEY_PREFIX,
  REVIEW_PDF_FAILED,
  reviewSourceText,
  type ReviewMarks,
} from '../review/reviewMarks';

const digests = new WeakMap<Blob, Promise<string>>();

function pdfDigest(file: Blob | null): Promise<string | null> {
  if (!file) return Promise.resolve(null);
  let digest = digests.get(file);
  if (!digest) {
    digest = file.arrayBuffer().then((bytes) => sha256Hex(bytes).value);
    digests.set(file, digest);
    // A failed read may succeed on another try.
    digest.catch(() => digests.delete(file));
  }
  return digest;
}

export function useOutline(results: ResultsStore) {
  return useSyncExternalStore(
    results.subscribe,
    () => results.get('outline'),
    () => results.get('outline'),
  );
}

const EMPTY: readonly OutlineEntry[] = [];

/** Runs `work` in a task after the next frame is drawn; the returned function calls it off. */
function afterNextFrame(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (typeof requestAnimationFrame !== 'function') {
    timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(work, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

export function useReviewIdentity(
  workspace: ComparisonWorkspace,
  results: ResultsStore,
  review: ReviewMarks,
): void {
  const outline = useOutline(results);
  const nodes = outline?.value.nodes ?? outline?.value.items ?? EMPTY;
  const revision = outline?.value.revision ?? 0;
  const shown = !showsIntake(workspace) && !isLoading(workspace);
  // The source text holds both inputs whole: it is made again only when one of its parts changes.
  const { mainTab, leftFile, rightFile, ignoreWhitespace, structuredDiff, appliedProfile } =
    workspace;
  const source = useMemo(
    () =>
      shown
        ? reviewSourceText({
            mode: mainTab,
            leftFilename: leftFile.filename,
            leftContent: leftFile.content,
            leftNativeId: leftFile.nativeSource?.sourceId ?? null,
            rightFilename: rightFile.filename,
            rightContent: rightFile.content,
            rightNativeId: rightFile.nativeSource?.sourceId ?? null,
            ignoreWhitespace,
            structuredDiff,
            appliedProfile,
            profileEvidence: null,
          })
        : null,
    [
      shown,
      mainTab,
      leftFile.filename,
      leftFile.content,
      leftFile.nativeSource?.sourceId,
      rightFile.filename,
      rightFile.content,
      rightFile.nativeSource?.sourceId,
      ignoreWhitespace,
      structuredDiff,
      appliedProfile,
    ],
  );
  const { left: pdfLeft, right: pdfRight } = workspace.pdfSources;

  useEffect(() => {
    if (source === null || nodes.length === 0) {
      review.setIdentity(null, nodes);
      return;
    }
    // The identity holds both texts: its digest is taken off the page's thread,
    // so that a large pair does not hold the window still while it is hashed.
    const stop = new AbortController();
    const settle = (identity: string) => {
      if (review.holds(identity)) return;
      review.hold();
      sha256HexAsync(identity, { signal: stop.signal }).then(
        (hex) => review.setIdentity(identity, nodes, undefined, REVIEW_KEY_PREFIX + hex),
        () => undefined,
      );
    };
    if (!pdfLeft && !pdfRight) {
      // Made once the result's first rows are drawn: the text is as long as both inputs.
      const later = afterNextFrame(() => settle(identityText(source, revision, nodes)));
      return () => {
        later();
        stop.abort();
      };
    }
    Promise.all([pdfDigest(pdfLeft), pdfDigest(pdfRight)]).then(
      ([left, right]) => {
        if (stop.signal.aborted) return;
        const withPdf = JSON.stringify([source, left, right]);
        settle(identityText(withPdf, revision, nodes));
      },
      () => {
        if (!stop.signal.aborted) review.setIdentity(null, nodes, REVIEW_PDF_FAILED);
      },
    );
    return () => stop.abort();
  }, [source, nodes, revision, pdfLeft, pdfRight, review]);
}
