// What the workspace does with recent comparisons: which comparisons are
// remembered, the workspace a record reopens as (waiting for its files), and
// how a file picked during that wait is checked against what was recorded.

import {
  createDefaultWorkspace,
  type ComparisonWorkspace,
  type Side,
  type SourceMetadata,
} from '../model/comparisonWorkspace';
import { comparisonSettingsSchema, coreStoredSettings } from '../model/comparisonSettings';
import type { RecentInput, RecentRecord } from './recentStore';

export const RECENT_RECORD_FAILED = '最近使った比較を記録できませんでした';
export const RECENT_NOT_FOUND = '最近使った比較が見つかりませんでした';
export const RECENT_OPENED = '最近使った比較の設定を開きました';
export const RECENT_OPENED_DESCRIPTION =
  'ファイル本文は保存されていないため、左右のファイルを選び直してください。';
export const RECENT_FULL_DESCRIPTION =
  '開いている比較を1件閉じてから、最近使った比較を開いてください。';
export const RECOVERY_DECLINED = 'ファイルを変更せず、復旧待ちのままにしました';

/** The record a comparison on screen is remembered as, or null when it does not qualify. */
export function recentInputOf(workspace: ComparisonWorkspace): RecentInput | null {
  const left = workspace.leftFile.sourceMetadata;
  const right = workspace.rightFile.sourceMetadata;
  if (!left || !right) return null;
  if (left.name !== workspace.leftFile.filename || right.name !== workspace.rightFile.filename) {
    return null;
  }
  if (left.picker !== right.picker) return null;
  if (workspace.mainTab !== 'diff' && workspace.mainTab !== 'merge') return null;
  if (workspace.baseFile.content !== '' || workspace.baseFile.filename !== '') return null;
  if (workspace.cameFromFolder || workspace.pendingRecovery !== null) return null;
  return {
    left: { ...left },
    right: { ...right },
    mainTab: workspace.mainTab,
    ...coreStoredSettings(workspace),
  };
}

/** A record reopened: its settings, and both files awaited. */
export function workspaceForRecent(record: RecentRecord): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    mainTab: record.mainTab,
    ...comparisonSettingsSchema.parse(record),
    pendingRecovery: {
      recentComparisonId: record.id,
      left: { expected: { ...record.left }, recovered: false },
      right: { expected: { ...record.right }, recovered: false },
    },
  };
}

/** How a picked file differs from the recorded one; empty when it matches. */
export function metadataMismatches(expected: SourceMetadata, actual: SourceMetadata): string[] {
  const found: string[] = [];
  if (expected.picker !== actual.picker) found.push('選択方法が一致しません');
  if (expected.name !== actual.name) found.push('ファイル名が一致しません');
  if (expected.sizeBytes !== actual.sizeBytes) found.push('ファイルサイズが一致しません');
  if (expected.modifiedAt !== null && expected.modifiedAt !== actual.modifiedAt) {
    found.push('更新日時が一致しません');
  }
  return found;
}

export function mismatchQuestion(
  side: Side,
  filename: string,
  mismatches: readonly string[],
): string {
  return [
    `${side === 'left' ? '左' : '右'}に選択した ${filename} は、記録したメタデータと一致しません。`,
    '',
    ...mismatches,
    '',
    'このファイルを代わりに使用しますか？',
  ].join('\n');
}

/** A stable text of what is recorded, so that one state is recorded once in a row. */
export function recordingKey(tabId: string, input: RecentInput): string {
  return JSON.stringify([tabId, input]);
}
