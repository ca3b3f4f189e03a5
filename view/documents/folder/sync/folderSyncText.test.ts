import { describe, expect, it } from 'vitest';
import type { FolderSyncPlan, FolderSyncRecord } from '../../../native/folderSyncSchemas';
import { formatBytes, outcomeNotice, planLines } from './folderSyncText';

const record = (over: Partial<FolderSyncRecord>): FolderSyncRecord => ({
  actionId: 'sync-1',
  time: 0,
  action: 'copy-right',
  done: [],
  notDone: [],
  undone: false,
  undoDone: [],
  undoNotDone: [],
  ...over,
});

describe('folder sync texts', () => {
  it('sizes in binary units', () => {
    expect(formatBytes(0)).toBe('0 B');
    expect(formatBytes(1023)).toBe('1023 B');
    expect(formatBytes(1536)).toBe('1.5 KiB');
    expect(formatBytes(200 * 1024 * 1024)).toBe('200 MiB');
  });

  it('lists only the kinds of change the plan has', () => {
    const plan: FolderSyncPlan = {
      planId: 'p',
      action: 'copy-right',
      steps: [],
      refused: [],
      totals: {
        create: { count: 2, bytes: 2048 },
        replace: { count: 0, bytes: 0 },
        remove: { count: 1, bytes: 10 },
      },
    };
    expect(planLines(plan)).toEqual(['作成 2 件（2.0 KiB）', 'ゴミ箱へ移動 1 件（10 B）']);
  });

  it('says what was not done, and why, after an action and after its undo', () => {
    expect(outcomeNotice(record({ done: ['a', 'b'] }), false)).toEqual({
      ok: true,
      title: '右へコピー: 2 件完了',
    });
    const partial = outcomeNotice(
      record({ done: ['a'], notDone: [{ path: 'b', reason: '変更されています' }] }),
      false,
    );
    expect(partial.ok).toBe(false);
    expect(partial.title).toBe('右へコピー: 1 件完了、1 件は実行されませんでした');
    expect(partial.description).toBe('b: 変更されています');
    const undone = outcomeNotice(
      record({ undone: true, undoNotDone: [{ path: 'a', reason: 'x' }] }),
      true,
    );
    expect(undone.title).toContain('元に戻しました');
    expect(undone.ok).toBe(false);
  });
});
