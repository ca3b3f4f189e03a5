// Why an entry of the export menu cannot be used for a tab's comparison, or
// null when it can; the same reasons guard the export itself when it runs.

export type ExportPairKind = 'none' | 'text' | 'native' | 'other';
export type ExportDiffPhase = 'done' | 'failed' | 'computing';

export interface ExportState {
  readonly pair: ExportPairKind;
  readonly phase: ExportDiffPhase;
  readonly profileApplied: boolean;
}

export const EXPORT_REASONS = {
  noFiles: 'ファイルを読み込むと利用できます',
  failed: '比較に失敗しているため出力できません',
  running: '比較が完了すると出力できます',
  unsupported: 'この形式の差分レポートは未対応です',
  native: 'Vantor比較のストリーム出力は次の移行フェーズで対応します',
  patchWithProfile:
    '正規化・無視条件を含む比較ではパッチを生成できません。プロファイルを解除してください',
} as const;

export function reportDisabledReason(state: ExportState): string | null {
  switch (state.pair) {
    case 'none':
      return EXPORT_REASONS.noFiles;
    case 'native':
      return EXPORT_REASONS.native;
    case 'other':
      return EXPORT_REASONS.unsupported;
    default:
      break;
  }
  if (state.phase === 'failed') return EXPORT_REASONS.failed;
  if (state.phase === 'computing') return EXPORT_REASONS.running;
  return null;
}

export function patchDisabledReason(state: ExportState): string | null {
  return (
    reportDisabledReason(state) ?? (state.profileApplied ? EXPORT_REASONS.patchWithProfile : null)
  );
}

export const EXPORT_MESSAGES = {
  printed: '印刷ダイアログを開きました（PDF として保存できます）',
  downloaded: (format: 'HTML' | 'CSV') => `差分レポート (${format}) をダウンロードしました`,
  reportFailed: '比較に失敗しているためレポートを出力できません',
  reportRunning: '比較が完了するまでレポートを出力できません',
  printFailed: '印刷を開始できませんでした',
  patchDownloaded: '.patch ファイルをダウンロードしました',
  saveFailed: 'ファイルを保存できませんでした',
  patchWithProfile: 'パッチを出力するには比較プロファイルを解除してください',
  patchFailed: '比較に失敗しているためパッチを出力できません',
  patchRunning: '比較が完了するまでパッチを出力できません',
} as const;

/** The refusal shown when an export is asked for in a state that does not allow it. */
export function reportRefusal(state: ExportState): string | null {
  if (state.phase === 'failed') return EXPORT_MESSAGES.reportFailed;
  if (state.phase === 'computing') return EXPORT_MESSAGES.reportRunning;
  return null;
}

export function patchRefusal(state: ExportState): string | null {
  if (state.profileApplied) return EXPORT_MESSAGES.patchWithProfile;
  if (state.phase === 'failed') return EXPORT_MESSAGES.patchFailed;
  if (state.phase === 'computing') return EXPORT_MESSAGES.patchRunning;
  return null;
}
