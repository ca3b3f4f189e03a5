// The profile bar of a tab's text comparison, wired to the tab: applying or
// re-running a profile changes the tab's workspace, the text diff hook sends
// the run to the worker, and the bar's promise settles with that run.

import { useEffect, useRef } from 'react';
import type { ProfileEvidence } from '../../text/textDiffTypes';
import { ProfileBar } from '../../text/presentation/ProfileBar';
import type { TabJobOwner } from '../../contract/tabJobOwner';
import type { TextDiffResult } from '../../text/textDiffTypes';
import { textDiffProfileKey, type TextDiffRequest } from '../../text/worker/textDiffEngine';
import { textDiffEngine } from '../../workers/workerFactories';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { isNativeSide, sideKind } from '../model/inputFacts';
import { isPatchPair } from '../model/patchInput';
import { useProfiles } from './useProfiles';
import { useController } from './workspaceContext';
import { requestSettings } from '../settings/settingsRoute';

/** Only a pair the text diff compares as texts can take a text profile. */
export function takesTextProfile(workspace: ComparisonWorkspace): boolean {
  const { leftFile, rightFile } = workspace;
  return (
    (workspace.mainTab === 'diff' || workspace.mainTab === 'merge') &&
    [leftFile, rightFile].every((f) => sideKind(f) === 'text' && !isNativeSide(f)) &&
    !isPatchPair(leftFile, rightFile)
  );
}

/**
 * Settles when the tab's run with the given profile key ends: resolves when it
 * is done, or when something newer took its place (nothing to announce then
 * beyond what the newer run shows), and rejects with the failure's message.
 */
function runSettled(
  owner: TabJobOwner<TextDiffRequest, TextDiffResult>,
  tabId: string,
  profileKey: string,
  track: (stop: () => void) => () => void,
): Promise<void> {
  return new Promise((resolve, reject) => {
    let seen = false;
    let forget = () => {};
    const finish = (settle: () => void) => {
      unsubscribe();
      forget();
      settle();
    };
    const check = () => {
      const entry = owner.getSnapshot().get(tabId);
      if (
        entry === undefined ||
        textDiffProfileKey(entry.request.profile, entry.request.runCounter) !== profileKey
      ) {
        if (seen) finish(resolve);
        return;
      }
      seen = true;
      const { status } = entry;
      if (status.kind === 'done' || status.kind === 'cancelled') finish(resolve);
      else if (status.kind === 'failed') finish(() => reject(new Error(status.error.message)));
    };
    const unsubscribe = owner.subscribe(check);
    forget = track(() => finish(resolve));
    check();
  });
}

export function ProfileConditions({
  tabId,
  workspace,
  evidence,
}: {
  tabId: string;
  workspace: ComparisonWorkspace;
  /** The evidence of the result on screen, if it came from a profile run. */
  evidence: ProfileEvidence | undefined;
}) {
  const controller = useController();
  const { profiles, error } = useProfiles();
  const pending = useRef(new Set<() => void>());
  useEffect(() => {
    const waits = pending.current;
    return () => {
      for (const stop of [...waits]) stop();
    };
  }, []);

  const applied = workspace.appliedProfile;
  // A result shown while the tab's profile changed does not identify this run.
  const shownEvidence =
    applied !== null && evidence?.profileId === applied.id && evidence.revision === applied.revision
      ? evidence
      : undefined;

  const run = (start: () => boolean): Promise<void> => {
    if (!start()) return Promise.resolve();
    const now = controller.workspaceOf(tabId);
    const key = now && textDiffProfileKey(now.appliedProfile, now.profileRun);
    if (!key) return Promise.resolve();
    return runSettled(controller.jobs.ownerOf(textDiffEngine), tabId, key, (stop) => {
      pending.current.add(stop);
      return () => pending.current.delete(stop);
    });
  };

  return (
    <>
      <ProfileBar
        profiles={profiles}
        appliedProfile={applied}
        canApply={takesTextProfile(workspace)}
        evidence={shownEvidence}
        onApply={(profile) => run(() => controller.applyProfile(tabId, profile))}
        onRerun={() => run(() => controller.rerunProfile(tabId))}
        onClear={() => controller.clearProfile(tabId)}
        onManage={() => requestSettings('profiles')}
      />
      {error !== null && (
        <p className="intake-alert" role="alert">
          {error}
        </p>
      )}
    </>
  );
}
