// Keeps a tab's review marks on the comparison on screen: the identity text
// is built from the inputs, the settings and the published list, with the
// digests of PDF originals when a side is a PDF.

import { useEffect, useSyncExternalStore } from 'react';
import { sha256Hex } from '../../contract/sha256';
import { isLoading, showsIntake } from '../intake/inputProblem';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import type { OutlineEntry, ResultsStore } from '../model/resultsStore';
import {
  identityText,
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

/**
 * Runs each step in a task of its own, the first once the frame after next is
 * drawn, so that none holds the window long and a new result is drawn first;
 * the returned function calls off the steps not run yet.
 */
function inLaterTasks(steps: readonly (() => void)[]): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;
  const run = (at: number) => {
    if (stopped || at >= steps.length) return;
    steps[at]!();
    timer = setTimeout(() => run(at + 1), 0);
  };
  if (typeof requestAnimationFrame === 'function') {
    // The frame after next: the first shows the result's rows, the second has them on screen.
    frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        timer = setTimeout(() => run(0), 0);
      });
    });
  } else {
    timer = setTimeout(() => run(0), 0);
  }
  return () => {
    stopped = true;
    if (frame !== undefined) cancelAnimationFrame(frame);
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
  const { mainTab, leftFile, rightFile, ignoreWhitespace, structuredDiff, appliedProfile } =
    workspace;
  const leftFilename = leftFile.filename;
  const leftContent = leftFile.content;
  const leftNativeId = leftFile.nativeSource?.sourceId ?? null;
  const rightFilename = rightFile.filename;
  const rightContent = rightFile.content;
  const rightNativeId = rightFile.nativeSource?.sourceId ?? null;
  const { left: pdfLeft, right: pdfRight } = workspace.pdfSources;

  useEffect(() => {
    if (!shown || nodes.length === 0) {
      review.setIdentity(null, nodes);
      return;
    }
    // The identity holds both texts whole: it is made in tasks of its own
    // once the result is on screen (the marks take its digest off the thread).
    let stopped = false;
    const sourceText = () =>
      reviewSourceText({
        mode: mainTab,
        leftFilename,
        leftContent,
        leftNativeId,
        rightFilename,
        rightContent,
        rightNativeId,
        ignoreWhitespace,
        structuredDiff,
        appliedProfile,
        profileEvidence: null,
      });
    if (!pdfLeft && !pdfRight) {
      let source = '';
      let identity = '';
      const stopTasks = inLaterTasks([
        () => (source = sourceText()),
        () => (identity = identityText(source, revision, nodes)),
        () => review.setIdentity(identity, nodes),
      ]);
      return stopTasks;
    }
    Promise.all([pdfDigest(pdfLeft), pdfDigest(pdfRight)]).then(
      ([left, right]) => {
        if (stopped) return;
        const withPdf = JSON.stringify([sourceText(), left, right]);
        review.setIdentity(identityText(withPdf, revision, nodes), nodes);
      },
      () => {
        if (!stopped) review.setIdentity(null, nodes, REVIEW_PDF_FAILED);
      },
    );
    return () => {
      stopped = true;
    };
  }, [
    shown,
    mainTab,
    leftFilename,
    leftContent,
    leftNativeId,
    rightFilename,
    rightContent,
    rightNativeId,
    ignoreWhitespace,
    structuredDiff,
    appliedProfile,
    nodes,
    revision,
    pdfLeft,
    pdfRight,
    review,
  ]);
}
