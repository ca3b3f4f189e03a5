// "プロファイルを管理": the stored profiles beside the built-ins, with
// duplicating, deleting, and the profile file in and out.

import { useId, useState, type ChangeEvent } from 'react';
import { saveTextFile } from '../../native/saveFile';
import type { ComparisonProfile } from '../../contract/profile';
import {
  MAX_PROFILE_FILE_BYTES,
  PROFILE_FILE_MEDIA_TYPE,
  profileFileName,
  readProfileFile,
  writeProfileFile,
} from '../../text/profiles/profileFile';
import {
  profileFailureMessage,
  profileLabels,
  profileNotices,
} from '../../text/profiles/profileMessages';
import { useProfiles, useProfileStore } from '../ui/useProfiles';

const PROFILE_SAVE_FAILED = 'プロファイルのファイルを保存できませんでした。';
const SIZE_MESSAGE = 'プロファイル JSON は 2 MB 以内にしてください。';

const ORIGIN_LABEL: Readonly<Record<ComparisonProfile['origin'], string>> = {
  builtIn: '組み込み',
  user: '独自',
  team: 'チーム',
  imported: '取り込み',
};

export function ProfileManager() {
  const store = useProfileStore();
  const { profiles, error } = useProfiles();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);
  const [pending, setPending] = useState<ComparisonProfile[] | null>(null);
  const inputId = useId();
  const selected = profiles.find((p) => p.id === selectedId) ?? profiles[0] ?? null;
  const own = profiles.filter((p) => p.origin !== 'builtIn');

  const attempt = (work: () => string) => {
    try {
      setMessage({ text: work(), failed: false });
    } catch (e) {
      setMessage({ text: profileFailureMessage(e), failed: true });
    }
  };

  // Said to be written only once the host wrote the file; a cancelled dialog says nothing.
  const exportProfiles = (list: readonly ComparisonProfile[]) => {
    let text: string;
    try {
      text = writeProfileFile(list);
    } catch (e) {
      setMessage({ text: profileFailureMessage(e), failed: true });
      return;
    }
    saveTextFile(profileFileName(list.length), text, PROFILE_FILE_MEDIA_TYPE).then(
      (outcome) => {
        if (outcome.kind === 'saved') {
          setMessage({ text: profileNotices.exported(list.length), failed: false });
        }
      },
      (e: unknown) =>
        setMessage({
          text: `${PROFILE_SAVE_FAILED}${e instanceof Error && e.message ? ` ${e.message}` : ''}`,
          failed: true,
        }),
    );
  };

  const onFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    setPending(null);
    if (!file) return;
    if (file.size > MAX_PROFILE_FILE_BYTES) {
      setMessage({ text: SIZE_MESSAGE, failed: true });
      return;
    }
    const text = await file.text();
    attempt(() => {
      const read = readProfileFile(text);
      setPending(read);
      return profileNotices.read(read.length);
    });
  };

  const confirmImport = () => {
    if (!pending) return;
    attempt(() => {
      const imported = store.importProfiles(pending);
      setPending(null);
      setSelectedId(imported[0]?.id ?? null);
      return profileNotices.imported(imported.length);
    });
  };

  return (
    <div className="settings-profiles">
      {error !== null && (
        <p className="settings-alert" role="alert">
          {error}
        </p>
      )}
      <div className="settings-profile-layout">
        <ul className="settings-profile-list" aria-label="比較プロファイル">
          {profiles.map((p) => (
            <li key={p.id}>
              <button
                type="button"
                className="settings-profile-item"
                aria-current={p.id === selected?.id ? 'true' : undefined}
                onClick={() => setSelectedId(p.id)}
              >
                <span className="settings-profile-name">{p.name}</span>
                <span className="settings-profile-origin">{ORIGIN_LABEL[p.origin]}</span>
              </button>
            </li>
          ))}
        </ul>
        {selected && (
          <div className="settings-profile-detail">
            <h3>{selected.name}</h3>
            {selected.description && <p className="settings-hint">{selected.description}</p>}
            <p className="settings-hint">
              版 {selected.revision} ・ {ORIGIN_LABEL[selected.origin]}
              {selected.readOnly ? ' ・ 読み取り専用' : ''}
            </p>
            <div className="settings-actions">
              <button
                type="button"
                className="ghost-button"
                onClick={() =>
                  attempt(() => {
                    const copy = store.duplicate(selected.id);
                    setSelectedId(copy.id);
                    return `「${copy.name}」を作成しました。`;
                  })
                }
              >
                複製
              </button>
              {selected.origin !== 'builtIn' && (
                <button
                  type="button"
                  className="ghost-button"
                  onClick={() =>
                    attempt(() => {
                      store.delete(selected.id, selected.revision);
                      setSelectedId(null);
                      return `「${selected.name}」を削除しました。`;
                    })
                  }
                >
                  削除
                </button>
              )}
              <button
                type="button"
                className="ghost-button"
                onClick={() => exportProfiles([selected])}
              >
                {profileLabels.exportSelected}
              </button>
              <button
                type="button"
                className="ghost-button"
                disabled={own.length === 0}
                onClick={() => exportProfiles(own)}
              >
                {profileLabels.exportAll}
              </button>
            </div>
          </div>
        )}
      </div>
      <div className="settings-import">
        <label htmlFor={inputId}>{profileLabels.importField}</label>
        <input id={inputId} type="file" accept=".json,application/json" onChange={onFile} />
      </div>
      {message && (
        <p
          className={message.failed ? 'settings-alert' : 'settings-ok'}
          role={message.failed ? 'alert' : 'status'}
        >
          {message.text}
        </p>
      )}
      {pending && (
        <div className="settings-import-preview">
          <ul>
            {pending.map((p) => (
              <li key={p.id}>{p.name}</li>
            ))}
          </ul>
          <div className="settings-actions">
            <button type="button" className="primary-button" onClick={confirmImport}>
              取り込む
            </button>
            <button type="button" className="ghost-button" onClick={() => setPending(null)}>
              取り込まない
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
