// The entries a folder comparison left out, with their reasons, read from the
// engine when the list is opened.

import { useEffect, useState } from 'react';
import type { FolderSessionStatus, NativeFolderSkip } from '../../native/folderSchemas';
import type { FolderEngine } from './nativeFolderTabs';

const SHOWN = 2000;

export function FolderSkips({
  engine,
  session,
  open,
  onToggle,
}: {
  engine: FolderEngine;
  session: FolderSessionStatus;
  open: boolean;
  onToggle: () => void;
}) {
  const [skips, setSkips] = useState<{ key: string; list: readonly NativeFolderSkip[] } | null>(
    null,
  );
  const key = `${session.sessionId}:${session.generation}`;
  useEffect(() => {
    if (!open) return;
    let current = true;
    void engine
      .invoke('native_get_folder_skips', { sessionId: session.sessionId, start: 0, limit: SHOWN })
      .then((page) => current && setSkips({ key, list: page.skips }))
      .catch(() => current && setSkips({ key, list: [] }));
    return () => {
      current = false;
    };
  }, [engine, open, key, session.sessionId]);
  const list = skips?.key === key ? skips.list : [];
  const labels = [...new Set(list.map((s) => s.label))];
  const total = session.counts.skipped;
  return (
    <div className="folder-skips">
      <button type="button" aria-expanded={open} onClick={onToggle}>
        読み込めなかったファイル ({total})
      </button>
      {open && (
        <>
          <p className="folder-skip-legend">{labels.join(' · ')}</p>
          <ul className="folder-skip-list">
            {list.map((skip) => (
              <li key={`${skip.side}:${skip.path}`}>
                <span className="folder-skip-side">{skip.side === 'left' ? '左' : '右'}</span>
                <span className="folder-skip-reason">{skip.label}</span>
                <span className="folder-skip-path">{skip.path}</span>
                {skip.detail && <span className="folder-skip-detail">{skip.detail}</span>}
              </li>
            ))}
          </ul>
          {total > list.length && list.length > 0 && (
            <p className="folder-preview-note">{`ほか ${total - list.length} 件`}</p>
          )}
        </>
      )}
    </div>
  );
}
