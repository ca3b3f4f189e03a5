// The git changes of a repository: its branch and head, the three fixed diff
// targets and a commit from its log, and the patch of the chosen target in the
// patch view. The patch is read again on request and whenever the window
// regains focus, since the working tree changes outside the program.

import { FolderGit2, RefreshCw } from 'lucide-react';
import { useEffect, useSyncExternalStore } from 'react';
import { PatchView } from '../text/patch/PatchView';
import type { PatchResultsPublisher } from '../text/patch/patchPublishing';
import { isNativeHost, NATIVE_UNAVAILABLE_MESSAGE } from './bridge';
import {
  COMMIT_PLACEHOLDER,
  FIXED_TARGETS,
  PICK_TITLE,
  targetLabel,
  type GitChanges,
} from './gitChanges';
import './gitChanges.css';

export const REREAD_LABEL = '差分を読み直す';
export const NO_CHANGES_TEXT = '差分はありません';

export interface GitChangesViewProps {
  readonly changes: GitChanges;
  readonly active: boolean;
  readonly results?: PatchResultsPublisher;
}

export function GitChangesView({ changes, active, results }: GitChangesViewProps) {
  const state = useSyncExternalStore(changes.subscribe, changes.getState, changes.getState);
  const { repository, log, target, patch } = state;

  useEffect(() => {
    if (!active || repository === null) return;
    const onFocus = () => void changes.read();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [active, repository, changes]);

  if (!isNativeHost()) {
    return (
      <div className="route-message" role="status">
        <p className="route-message-title">{NATIVE_UNAVAILABLE_MESSAGE}</p>
      </div>
    );
  }

  const chooser = (
    <button
      type="button"
      className={repository === null ? 'primary-button' : 'ghost-button'}
      disabled={state.opening}
      onClick={() => void changes.choose()}
    >
      <FolderGit2 size={15} aria-hidden="true" />
      {PICK_TITLE}
    </button>
  );

  if (repository === null) {
    return (
      <div className="git-changes git-changes--empty">
        {chooser}
        {state.openError !== null && (
          <p className="git-changes-error" role="alert">
            {state.openError}
          </p>
        )}
      </div>
    );
  }

  const commitValue = target.kind === 'commit' ? target.sha : '';
  return (
    <div className="git-changes">
      <div className="git-changes-bar">
        <div className="git-repo" aria-label="リポジトリ">
          <span className="git-repo-path" title={repository.displayPath ?? repository.path}>
            {repository.displayPath ?? repository.path}
          </span>
          <span className="git-repo-ref">
            ブランチ: <strong>{repository.branch ?? '（detached）'}</strong>
          </span>
          <span className="git-repo-ref">
            HEAD: <code>{repository.head ?? '（コミットなし）'}</code>
          </span>
        </div>
        <div className="git-targets" role="radiogroup" aria-label="差分の対象">
          {FIXED_TARGETS.map((t) => (
            <button
              key={t.kind}
              type="button"
              role="radio"
              aria-checked={target.kind === t.kind}
              className={`git-target${target.kind === t.kind ? ' is-selected' : ''}`}
              title={t.description}
              onClick={() => void changes.select({ kind: t.kind })}
            >
              {t.label}
            </button>
          ))}
          {repository.head !== null && (
            <select
              className="git-commit-select"
              aria-label={COMMIT_PLACEHOLDER}
              value={commitValue}
              onChange={(event) => {
                if (event.target.value !== '') {
                  void changes.select({ kind: 'commit', sha: event.target.value });
                }
              }}
            >
              <option value="">{COMMIT_PLACEHOLDER}</option>
              {(log ?? []).map((entry) => (
                <option key={entry.sha} value={entry.sha} title={`${entry.author} ${entry.date}`}>
                  {entry.short_sha} {entry.subject}
                </option>
              ))}
            </select>
          )}
          <button type="button" className="ghost-button" onClick={() => void changes.read()}>
            <RefreshCw size={14} aria-hidden="true" />
            {REREAD_LABEL}
          </button>
          {chooser}
        </div>
        {state.logError !== null && (
          <p className="git-changes-error" role="alert">
            {state.logError}
          </p>
        )}
        {state.openError !== null && (
          <p className="git-changes-error" role="alert">
            {state.openError}
          </p>
        )}
      </div>
      <div className="git-patch" aria-busy={patch.kind === 'loading'}>
        {patch.kind === 'failed' && (
          <div className="route-message git-patch-failure" role="alert">
            <p className="route-message-title">{patch.message}</p>
          </div>
        )}
        {patch.kind === 'loading' && (
          <div className="route-message" role="status">
            <p className="route-message-hint">差分を読み込んでいます…</p>
          </div>
        )}
        {patch.kind === 'ready' && patch.text.trim() === '' && (
          <div className="route-message" role="status">
            <p className="route-message-title">{NO_CHANGES_TEXT}</p>
            <p className="route-message-hint">{targetLabel(target, log)}</p>
          </div>
        )}
        {patch.kind === 'ready' && patch.text.trim() !== '' && (
          <PatchView
            text={patch.text}
            title={targetLabel(target, log)}
            results={results}
            active={active}
          />
        )}
      </div>
    </div>
  );
}
