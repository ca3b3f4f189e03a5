// Two audio or two video files: their comparison views, loaded on first use.

import { lazy, Suspense } from 'react';
import { AUDIO_LOADING, VIDEO_LOADING } from '../../documents/media/mediaTexts';
import { sideKind } from '../model/inputFacts';
import { usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { bothOfKind } from '../model/pairFacts';

const AudioComparisonView = lazy(() => import('../../documents/media/AudioComparisonView'));
const VideoComparisonView = lazy(() => import('../../documents/media/VideoComparisonView'));

function MediaResults({ workspace }: KindViewProps) {
  const { active } = usePanel();
  const video = sideKind(workspace.leftFile) === 'video';
  const View = video ? VideoComparisonView : AudioComparisonView;
  return (
    <Suspense
      fallback={
        <p className="media-loading" role="status">
          {video ? VIDEO_LOADING : AUDIO_LOADING}
        </p>
      }
    >
      <View
        leftUrl={workspace.leftFile.content}
        rightUrl={workspace.rightFile.content}
        leftName={workspace.leftFile.filename}
        rightName={workspace.rightFile.filename}
        active={active}
      />
    </Suspense>
  );
}

export const mediaKind: ComparisonKindEntry = {
  id: 'media',
  modes: ['diff'],
  applies: (w) => bothOfKind('audio')(w) || bothOfKind('video')(w),
  View: MediaResults,
};
