// How a plan and a record read: sizes, the line a notice gives, the log's words.

import type {
  FolderSyncRecordAction,
  FolderSyncPlan,
  FolderSyncRecord,
} from '../../../native/folderSyncSchemas';
import { SYNC_LABELS } from './folderSyncCommands';

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ['KiB', 'MiB', 'GiB', 'TiB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(value < 10 ? 1 : 0)} ${units[unit]}`;
}

export function planLines(plan: FolderSyncPlan): string[] {
  const { create, replace, remove } = plan.totals;
  const lines: string[] = [];
  if (create.count > 0) lines.push(`作成 ${create.count} 件（${formatBytes(create.bytes)}）`);
  if (replace.count > 0) {
    lines.push(
      `置き換え ${replace.count} 件（${formatBytes(replace.bytes)}）— 置き換えられる項目はゴミ箱へ移動します`,
    );
  }
  if (remove.count > 0)
    lines.push(`ゴミ箱へ移動 ${remove.count} 件（${formatBytes(remove.bytes)}）`);
  return lines;
}

export const OP_LABELS = { create: '作成', replace: '置き換え', remove: 'ゴミ箱へ' } as const;

export function actionLabel(action: FolderSyncRecordAction): string {
  return action === 'save-merge' ? 'マージ結果を右に保存' : SYNC_LABELS[action];
}

/** The notice after an action or its undo: its title and the entries not done. */
export function outcomeNotice(
  record: FolderSyncRecord,
  undo: boolean,
): { ok: boolean; title: string; description?: string } {
  const done = undo ? record.undoDone : record.done;
  const notDone = undo ? record.undoNotDone : record.notDone;
  const what = undo
    ? `元に戻しました（${actionLabel(record.action)}）`
    : actionLabel(record.action);
  if (notDone.length === 0) return { ok: true, title: `${what}: ${done.length} 件完了` };
  return {
    ok: false,
    title: `${what}: ${done.length} 件完了、${notDone.length} 件は実行されませんでした`,
    description: notDone.map((n) => `${n.path}: ${n.reason}`).join('\n'),
  };
}
