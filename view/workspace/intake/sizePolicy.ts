// Limits checked before a file is read, so that a file too large for the
// view is refused before it costs anything.

import { fileExtension, fileKind } from '../model/fileKinds';
import { formatBytes } from '../../contract/numberText';

const MB = 1024 * 1024;
export const MAX_FILE_BYTES = 200 * MB;
export const MAX_EXCEL_BYTES = 5 * MB;
const HEAVY_FORMAT_WARNING_BYTES = 10 * MB;
const OTHER_WARNING_BYTES = 20 * MB;
const HEAVY_EXTENSIONS = new Set(['pdf', 'docx', 'xlsx', 'xls', 'csv', 'tsv']);

export type SizeDecision =
  | { readonly kind: 'accept' }
  | { readonly kind: 'refuse'; readonly title: string; readonly description: string }
  | { readonly kind: 'confirm'; readonly message: string };

export function sizeDecision(name: string, sizeBytes: number): SizeDecision {
  const title = `${name} は大きすぎます (${formatBytes(sizeBytes)})`;
  if (sizeBytes > MAX_FILE_BYTES) {
    return {
      kind: 'refuse',
      title,
      description: '上限は 200.0 MB です。小さいファイルで試してください。',
    };
  }
  const kind = fileKind(name);
  if (kind === 'excel' && sizeBytes > MAX_EXCEL_BYTES) {
    return {
      kind: 'refuse',
      title,
      description: 'この形式の解析上限は 5.0 MB です。小さいファイルに分割してください。',
    };
  }
  if (kind === 'audio' || kind === 'video') return { kind: 'accept' };
  const limit = HEAVY_EXTENSIONS.has(fileExtension(name))
    ? HEAVY_FORMAT_WARNING_BYTES
    : OTHER_WARNING_BYTES;
  if (sizeBytes > limit) {
    return {
      kind: 'confirm',
      message: `${name} は ${formatBytes(sizeBytes)} あります。\n\n解析には時間がかかり、ブラウザがしばらく応答しない場合があります。続行しますか？`,
    };
  }
  return { kind: 'accept' };
}
