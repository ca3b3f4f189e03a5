// The profile bar of a text comparison: choose a text profile, run the
// comparison with it, run it again or drop it, and after a run see the hashes
// that identify the result.

import { useId, useState } from 'react';
import type { ComparisonProfile } from '../../contract/profile';
import { profileFailureMessage } from '../profiles/profileMessages';
import { validateProfile } from '../profiles/validateProfile';
import type { ProfileEvidence } from '../textDiffTypes';
import {
  DEFAULT_TEXT_PROFILE_ID,
  EVIDENCE_EXPLANATION,
  PROFILE_APPLY,
  PROFILE_BAR_TITLE,
  PROFILE_CLEAR,
  PROFILE_MANAGE,
  PROFILE_RERUN,
  PROFILE_SELECT_LABEL,
  PROFILE_UNKNOWN_ENTRY,
  RESULT_HASH_LABEL,
  SETTINGS_HASH_LABEL,
  evidenceSummaryText,
  profileAppliedAnnouncement,
  profileStatusText,
  textProfiles,
} from './profileBarModel';
import './diffTheme.css';
import './profileBar.css';

export interface ProfileBarProps {
  /** Every known profile; the bar offers those that apply to text. */
  readonly profiles: readonly ComparisonProfile[];
  readonly appliedProfile: ComparisonProfile | null;
  /** False for inputs that cannot take a text profile. */
  readonly canApply: boolean;
  /** The evidence of the result shown, present after a profile run. */
  readonly evidence?: ProfileEvidence;
  /**
   * Returns the message to show when the profile cannot be used, else null.
   * By default the profile's record rules and rule compilation are checked.
   */
  readonly validate?: (profile: ComparisonProfile) => string | null;
  /** Runs the comparison with the profile; a rejection is shown as a message. */
  readonly onApply: (profile: ComparisonProfile) => void | Promise<void>;
  readonly onRerun: () => void | Promise<void>;
  readonly onClear: () => void;
  /** Opens the profile settings; without it the link is not shown. */
  readonly onManage?: () => void;
}

function checkProfile(profile: ComparisonProfile): string | null {
  try {
    validateProfile(profile);
    return null;
  } catch (error) {
    return profileFailureMessage(error);
  }
}

export function ProfileBar(props: ProfileBarProps) {
  const { appliedProfile, canApply, evidence } = props;
  const selectId = useId();
  const offered = textProfiles(props.profiles);
  const [chosen, setChosen] = useState<string | null>(null);
  const selected = chosen ?? appliedProfile?.id ?? DEFAULT_TEXT_PROFILE_ID;
  const selectedProfile = offered.find((profile) => profile.id === selected);
  const [message, setMessage] = useState<{ tone: 'status' | 'alert'; text: string } | null>(null);
  const [busy, setBusy] = useState(false);

  const run = async (action: () => void | Promise<void>, announce: string | null) => {
    setBusy(true);
    setMessage(null);
    try {
      await action();
      if (announce !== null) setMessage({ tone: 'status', text: announce });
    } catch (error) {
      setMessage({ tone: 'alert', text: profileFailureMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  const apply = () => {
    if (selectedProfile === undefined) return;
    const problem = (props.validate ?? checkProfile)(selectedProfile);
    if (problem !== null) {
      setMessage({ tone: 'alert', text: problem });
      return;
    }
    void run(
      () => props.onApply(selectedProfile),
      profileAppliedAnnouncement(selectedProfile.name),
    );
  };

  return (
    <section className="kv-profile-bar" aria-labelledby={`${selectId}-title`}>
      <div className="kv-profile-row">
        <h2 id={`${selectId}-title`} className="kv-profile-title">
          {PROFILE_BAR_TITLE}
        </h2>
        <label htmlFor={selectId} className="kv-profile-label">
          {PROFILE_SELECT_LABEL}
        </label>
        <select
          id={selectId}
          className="kv-profile-select"
          value={selected}
          disabled={!canApply || busy}
          onChange={(event) => setChosen(event.target.value)}
        >
          {selectedProfile === undefined && (
            <option value={selected} disabled>
              {PROFILE_UNKNOWN_ENTRY}
            </option>
          )}
          {offered.map((profile) => (
            <option key={profile.id} value={profile.id}>
              {profile.name}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="kv-profile-button kv-profile-button--primary"
          disabled={!canApply || busy || selectedProfile === undefined}
          onClick={apply}
        >
          {PROFILE_APPLY}
        </button>
        {appliedProfile !== null && canApply && (
          <>
            <button
              type="button"
              className="kv-profile-button"
              disabled={busy}
              onClick={() => void run(props.onRerun, null)}
            >
              {PROFILE_RERUN}
            </button>
            <button
              type="button"
              className="kv-profile-button"
              disabled={busy}
              onClick={() => {
                setMessage(null);
                props.onClear();
              }}
            >
              {PROFILE_CLEAR}
            </button>
          </>
        )}
        {props.onManage !== undefined && (
          <button type="button" className="kv-profile-link" onClick={props.onManage}>
            {PROFILE_MANAGE}
          </button>
        )}
      </div>
      <p className="kv-profile-status">{profileStatusText(appliedProfile, canApply)}</p>
      <p className="kv-profile-message" role="status">
        {message?.tone === 'status' ? message.text : ''}
      </p>
      {message?.tone === 'alert' && (
        <p className="kv-profile-message is-alert" role="alert">
          {message.text}
        </p>
      )}
      {appliedProfile !== null && evidence !== undefined && (
        <details className="kv-profile-evidence">
          <summary>{evidenceSummaryText(evidence.changeCount)}</summary>
          <p>{EVIDENCE_EXPLANATION}</p>
          <dl>
            <dt>{RESULT_HASH_LABEL}</dt>
            <dd>
              <code>{evidence.resultHash}</code>
            </dd>
            <dt>{SETTINGS_HASH_LABEL}</dt>
            <dd>
              <code>{evidence.settingsHash}</code>
            </dd>
          </dl>
        </details>
      )}
    </section>
  );
}
