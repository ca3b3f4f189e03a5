// Two PDFs whose files the tab still holds: the text diff of their extracted
// texts, with a visual mode that compares the pages as images.

import { ImageComparisonView } from '../../documents/image/ImageComparisonView';
import { imageDiffEngine } from '../../workers/workerFactories';
import { PdfComparisonView } from '../../documents/pdf/PdfComparisonView';
import type { PagePairProps } from '../../documents/pdf/PdfVisualMode';
import { isPdfName } from '../model/fileKinds';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { TextDiffResults } from './TextDiffResults';
import { useTabJob } from '../ui/useTabJob';
import { usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { both, isViewTextPair } from '../model/pairFacts';
import { textDiffJob } from './textDiffJob';
import { textKind } from './textKind';

/** One page of each side compared by the image comparison, as the tab's image job. */
function PagePair({ leftUrl, rightUrl, leftName, rightName }: PagePairProps) {
  const { tabId } = usePanel();
  const job = useTabJob(imageDiffEngine, tabId, { leftUrl, rightUrl });
  return (
    <ImageComparisonView
      leftUrl={leftUrl}
      rightUrl={rightUrl}
      leftName={leftName}
      rightName={rightName}
      comparison={{
        result: job.phase === 'done' ? job.result : null,
        error: job.phase === 'failed' ? (job.error?.message ?? '画像の比較に失敗しました') : null,
        pending: job.phase === 'computing',
      }}
    />
  );
}

function PdfResults({ workspace }: KindViewProps) {
  const { results } = usePanel();
  const { left, right } = workspace.pdfSources;
  if (left === null || right === null) return <TextDiffResults workspace={workspace} />;
  return (
    <PdfComparisonView
      textView={<TextDiffResults workspace={workspace} />}
      leftFile={left}
      rightFile={right}
      leftName={workspace.leftFile.filename}
      rightName={workspace.rightFile.filename}
      results={results}
      PagePair={PagePair}
    />
  );
}

export const isPdfPairWithFiles = (w: ComparisonWorkspace) =>
  isViewTextPair(w) &&
  both(w, (f) => isPdfName(f.filename)) &&
  w.pdfSources.left !== null &&
  w.pdfSources.right !== null;

export const pdfKind: ComparisonKindEntry = {
  id: 'pdf',
  modes: ['diff'],
  applies: isPdfPairWithFiles,
  View: PdfResults,
  HeaderOptions: textKind.HeaderOptions,
  job: textDiffJob,
};
