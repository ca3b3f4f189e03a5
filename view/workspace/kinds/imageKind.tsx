// Two images: the pixel comparison over the `image-diff` engine.

import {
  ImageComparisonView,
  type ImageComparisonState,
} from '../../documents/image/ImageComparisonView';
import type { ImageComparison } from '../../documents/image/imageCompare';
import { imageDiffEngine } from '../../workers/workerFactories';
import type { ImageDiffPayload } from '../../documents/image/imageDiffJob';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindJob, KindViewProps } from './comparisonKind';
import { bothOfKind } from '../model/pairFacts';
import { useKindJob } from './useKindJob';

export const imageJob: KindJob<ImageDiffPayload, ImageComparison | null> = {
  engine: imageDiffEngine,
  request: (w: ComparisonWorkspace) => ({
    leftUrl: w.leftFile.content,
    rightUrl: w.rightFile.content,
  }),
};

function ImageResults({ workspace }: KindViewProps) {
  const job = useKindJob(imageJob, workspace);
  const { results } = usePanel();
  const comparison: ImageComparisonState = {
    result: job.result,
    error: job.phase === 'failed' ? (job.error?.message ?? '画像の比較に失敗しました') : null,
    pending: job.phase === 'computing',
  };
  return (
    <ImageComparisonView
      leftUrl={workspace.leftFile.content}
      rightUrl={workspace.rightFile.content}
      leftName={workspace.leftFile.filename}
      rightName={workspace.rightFile.filename}
      comparison={comparison}
      results={results}
    />
  );
}

export const imageKind: ComparisonKindEntry = {
  id: 'image',
  modes: ['diff'],
  applies: bothOfKind('image'),
  View: ImageResults,
  job: imageJob,
};
