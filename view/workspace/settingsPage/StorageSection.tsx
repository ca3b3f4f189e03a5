// What the workspace keeps on this device, store by store, with its size and
// a way to clear each store. The sizes are read from the workspace database
// each time the section is drawn or a store is cleared.

import { useState } from 'react';
import { PROFILES_CHANGED_EVENT } from '../../text/profiles/profileStore';
import {
  STORE_GROUP_LABELS,
  windowWorkspaceStorage,
  type StoreGroup,
} from '../autosave/workspaceDatabase';
import { formatBytes } from '../../contract/numberText';
import { LIBRARY_CHANGED_EVENT } from '../library/libraryStore';
import { screenNotices } from '../notices';
import { RECENT_CHANGED_EVENT } from '../recents/recentStore';
import { useController } from '../ui/workspaceContext';
import { DENSITY_CHANGED_EVENT, PALETTE_CHANGED_EVENT } from '../settings/appearance';
import { Section } from './SettingsSection';

/** The stores that read their keys again when told. */
const CHANGED_EVENTS: Readonly<Record<StoreGroup, readonly string[]>> = {
  library: [LIBRARY_CHANGED_EVENT],
  recents: [RECENT_CHANGED_EVENT],
  comments: [],
  reviews: [],
  settings: [DENSITY_CHANGED_EVENT, PALETTE_CHANGED_EVENT, PROFILES_CHANGED_EVENT],
};

export function StorageSection() {
  const controller = useController();
  const [, setRevision] = useState(0);
  const storage = windowWorkspaceStorage();
  const sizes = storage.sizes();

  const clear = async (group: StoreGroup) => {
    const label = STORE_GROUP_LABELS[group];
    if (!(await controller.confirm(`「${label}」をこの端末からすべて消去しますか？`))) return;
    await storage.clear(group);
    for (const name of CHANGED_EVENTS[group]) window.dispatchEvent(new Event(name));
    setRevision((r) => r + 1);
    screenNotices.success(`「${label}」を消去しました`);
  };

  return (
    <Section
      id="storage"
      title="保存データ"
      description={
        storage.state === 'database'
          ? 'この端末のデータベースに保存している内容です。ファイル本文を含むのは「保存した比較」だけです。'
          : '保存用データベースを開けなかったため、容量の小さいブラウザの保存領域を使っています。'
      }
    >
      <table className="storage-sizes">
        <thead>
          <tr>
            <th scope="col">保存先</th>
            <th scope="col">件数</th>
            <th scope="col">サイズ</th>
            <th scope="col">
              <span className="visually-hidden">操作</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {sizes.map(({ group, keys, bytes }) => (
            <tr key={group} data-store={group}>
              <th scope="row">{STORE_GROUP_LABELS[group]}</th>
              <td>{keys} 件</td>
              <td>{formatBytes(bytes)}</td>
              <td>
                <button
                  type="button"
                  className="ghost-button"
                  disabled={keys === 0}
                  aria-label={`${STORE_GROUP_LABELS[group]}を消去`}
                  onClick={() => void clear(group)}
                >
                  消去
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </Section>
  );
}
