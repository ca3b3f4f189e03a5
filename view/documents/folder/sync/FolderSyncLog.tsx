// The session's action log: when, what, which entries, and what undo did.

import type { FolderSyncRecord } from '../../../native/folderSyncSchemas';
import { actionLabel } from './folderSyncText';

export function timeOf(ms: number): string {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

/** The log as the side panel's summary lists it. */
export function logSummary(records: readonly FolderSyncRecord[]) {
  return records.map((r) => ({
    key: r.actionId,
    time: timeOf(r.time),
    action: `${actionLabel(r.action)}${r.undone ? '（元に戻しました）' : ''}`,
    paths: [r.done.join(', '), r.notDone.length > 0 ? `未実行 ${r.notDone.length} 件` : '']
      .filter(Boolean)
      .join(' · '),
  }));
}

export function FolderSyncLog({ records }: { records: readonly FolderSyncRecord[] }) {
  if (records.length === 0) return null;
  return (
    <section className="folder-sync-log" aria-label="操作ログ">
      <h4 className="folder-preview-heading">操作ログ</h4>
      <ol>
        {records.map((r) => (
          <li key={r.actionId}>
            <span className="folder-sync-time">{timeOf(r.time)}</span>
            <span className="folder-sync-action">
              {actionLabel(r.action)}
              {r.undone ? '（元に戻しました）' : ''}
            </span>
            <span className="folder-sync-paths">
              {r.done.join(', ')}
              {r.notDone.length > 0 && ` · 未実行 ${r.notDone.length} 件`}
            </span>
          </li>
        ))}
      </ol>
    </section>
  );
}
