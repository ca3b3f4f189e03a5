// A diff of the two texts while they are typed. It waits for a quiet
// moment, never runs during input-method composition, and keeps the last
// finished result on screen, dimmed, while the next one is computed.

import { RotateCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { DiffView } from '../../text/presentation/DiffView';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import {
  PREVIEW_QUIET_MS,
  previewEligibility,
  previewHeaderText,
  type PreviewPhase,
} from '../intake/livePreview';
import type { TextDiffRequest } from '../../text/worker/textDiffEngine';
import { useTextDiff } from './useTextDiff';
import { usePanel } from './workspaceContext';

export interface LivePreviewProps {
  readonly workspace: ComparisonWorkspace;
  readonly composing: boolean;
}

export function LivePreview({ workspace, composing }: LivePreviewProps) {
  const { tabId, active } = usePanel();
  const eligibility = previewEligibility(workspace);
  const live = eligibility.kind === 'live' ? eligibility : null;
  const [settled, setSettled] = useState<TextDiffRequest | null>(null);
  const [announce, setAnnounce] = useState('');

  const leftText = live?.leftText;
  const rightText = live?.rightText;
  const { ignoreWhitespace, appliedProfile, profileRun } = workspace;
  const waiting =
    live !== null &&
    (settled === null ||
      settled.leftText !== leftText ||
      settled.rightText !== rightText ||
      settled.ignoreWhitespace !== ignoreWhitespace ||
      settled.profile !== appliedProfile ||
      settled.runCounter !== profileRun);

  useEffect(() => {
    if (leftText === undefined || rightText === undefined || composing || !active) return;
    const timer = setTimeout(
      () =>
        setSettled({
          leftText,
          rightText,
          ignoreWhitespace,
          profile: appliedProfile,
          runCounter: profileRun,
        }),
      PREVIEW_QUIET_MS,
    );
    return () => clearTimeout(timer);
  }, [leftText, rightText, ignoreWhitespace, appliedProfile, profileRun, composing, active]);

  const diff = useTextDiff(tabId, live && settled ? settled : null);

  if (eligibility.kind === 'none') return null;
  if (eligibility.kind === 'too-large') {
    return (
      <section className="live-preview" aria-label="プレビュー">
        <header className="live-preview-header">
          <span className="live-preview-title">プレビュー</span>
          <span className="live-preview-state">{eligibility.message}</span>
        </header>
      </section>
    );
  }

  const phase: PreviewPhase = waiting
    ? 'waiting'
    : diff.phase === 'failed'
      ? 'failed'
      : diff.phase === 'done'
        ? 'done'
        : 'computing';
  const counts = diff.result?.stats ?? null;

  return (
    <section className="live-preview" aria-label="プレビュー">
      <header className="live-preview-header">
        <span className="live-preview-title">プレビュー</span>
        <span className={`live-preview-state is-${phase}`} aria-live="polite">
          {previewHeaderText(phase, counts)}
        </span>
        {phase === 'failed' && (
          <button
            type="button"
            className="ghost-button"
            onClick={() => {
              setAnnounce('プレビューを再計算しています');
              diff.retryNow();
            }}
          >
            <RotateCw size={13} aria-hidden="true" />
            再試行
          </button>
        )}
        <span className="visually-hidden" role="status" aria-live="polite">
          {announce}
        </span>
      </header>
      <div className={`live-preview-body${phase === 'done' ? '' : ' is-stale'}`}>
        {diff.result && (
          <DiffView
            result={diff.result}
            leftName={workspace.leftFile.filename}
            rightName={workspace.rightFile.filename}
            filesLoaded
            active={false}
            options={{
              showInlineDiff: workspace.showInlineDiff,
              showWhitespace: workspace.showWhitespace,
              unified: workspace.unified,
            }}
          />
        )}
      </div>
    </section>
  );
}
