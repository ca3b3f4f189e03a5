// How an encoding and where it came from are shown on a side's badge.

import type {
  DetectedEncoding,
  EncodingSource,
  Side,
  TextEncoding,
} from '../model/comparisonWorkspace';

export const TEXT_ENCODINGS: readonly TextEncoding[] = [
  'utf-8',
  'shift_jis',
  'euc-jp',
  'utf-16le',
  'utf-16be',
];

export const ENCODING_LABELS: Readonly<Record<TextEncoding, string>> = {
  'utf-8': 'UTF-8',
  shift_jis: 'Shift_JIS',
  'euc-jp': 'EUC-JP',
  'utf-16le': 'UTF-16 LE',
  'utf-16be': 'UTF-16 BE',
};

const SOURCE_TOOLTIPS: Readonly<Record<EncodingSource, string>> = {
  bom: 'BOM から確定',
  'valid-utf8': 'UTF-8 として妥当なため確定',
  manual: '手動で指定',
  heuristic: 'バイト列からの推定。必要なら切り替えてください',
  fallback: '判別できなかったため UTF-8 で表示しています',
};

const NOT_CHANGEABLE_SUFFIX = '（元ファイルが無いため変更できません）';

export function isGuessed(encoding: DetectedEncoding): boolean {
  return encoding.source === 'heuristic' || encoding.source === 'fallback';
}

export function encodingBadgeLabel(encoding: DetectedEncoding): string {
  return ENCODING_LABELS[encoding.encoding] + (isGuessed(encoding) ? '?' : '');
}

export function encodingBadgeTooltip(encoding: DetectedEncoding, canChange: boolean): string {
  return SOURCE_TOOLTIPS[encoding.source] + (canChange ? '' : NOT_CHANGEABLE_SUFFIX);
}

export function encodingMenuTitle(side: Side): string {
  return `${side === 'left' ? '左' : '右'}のエンコーディング`;
}

/** The results header shows a badge only where it tells something. */
export function showsBadgeInResults(encoding: DetectedEncoding | undefined): boolean {
  return encoding !== undefined && (encoding.encoding !== 'utf-8' || isGuessed(encoding));
}
