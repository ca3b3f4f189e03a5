// Keeps a tab's review marks on the comparison on screen: the identity text
// is built from the inputs, the settings and the published list, with the
// digests of PDF originals when a side is a PDF.

import { useEffect, useMemo, useSyncExternalStore } from 'react';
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

export function useReviewIdentity(
  workspace: ComparisonWorkspace,
  results: ResultsStore,
  review: ReviewMarks,
): void {
  const outline = useOutline(results);
  const nodes = outline?.value.nodes ?? outline?.value.items ?? EMPTY;
  const revision = outline?.value.revision ?? 0;
  const shown = !showsIntake(workspace) && !isLoading(workspace);
  const { leftFile, rightFile, mainTab, ignoreWhitespace, structuredDiff, appliedProfile } =
    workspace;
  const leftNativeId = leftFile.nativeSource?.sourceId ?? null;
  const rightNativeId = rightFile.nativeSource?.sourceId ?? null;
  // The text holds both inputs whole; it is made again only when one of its parts changes.
  const source = useMemo(
    () =>
      shown
        ? reviewSourceText({
            mode: mainTab,
            leftFilename: leftFile.filename,
            leftContent: leftFile.content,
            leftNativeId,
            rightFilename: rightFile.filename,
            rightContent: rightFile.content,
            rightNativeId,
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
      leftNativeId,
      rightFile.filename,
      rightFile.content,
      rightNativeId,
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
    if (!pdfLeft && !pdfRight) {
      review.setIdentity(identityText(source, revision, nodes), nodes);
      return;
    }
    let current = true;
    Promise.all([pdfDigest(pdfLeft), pdfDigest(pdfRight)]).then(
      ([left, right]) => {
        if (!current) return;
        const withPdf = JSON.stringify([source, left, right]);
        review.setIdentity(identityText(withPdf, revision, nodes), nodes);
      },
      () => {
        if (current) review.setIdentity(null, nodes, REVIEW_PDF_FAILED);
      },
    );
    return () => {
      current = false;
    };
  }, [source, nodes, revision, pdfLeft, pdfRight, review]);
}
