// What the header's network monitor says about the window's log.

import { PURPOSE_LABEL, type NetworkLogEntry } from './networkLog';
import { formatBytes } from '../../contract/numberText';

export function monitorLabel(entries: readonly NetworkLogEntry[]): string {
  const external = entries.filter((e) => e.scope === 'external').length;
  if (external > 0) return `外部通信 ${external} 件`;
  const local = entries.length;
  if (local > 0) return `ローカル通信 ${local} 件`;
  return '通信なし';
}

export function sizeText(bytes: number | null): string {
  return bytes === null ? '' : formatBytes(bytes);
}

const two = (n: number) => String(n).padStart(2, '0');

export function timeText(at: Date): string {
  return `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
}

export function entryLine(entry: NetworkLogEntry): string {
  const parts = [
    `${entry.host} · ${PURPOSE_LABEL[entry.purpose]}${entry.scope === 'loopback' ? ' · 端末内' : ''}`,
  ];
  const size = sizeText(entry.bytes);
  if (size) parts.push(size);
  parts.push(timeText(entry.at));
  return parts.join('  ');
}

/** The newest 8, newest first. */
export function recentEntries(entries: readonly NetworkLogEntry[]): NetworkLogEntry[] {
  return entries.slice(-8).reverse();
}

export function monitorStatement(entries: readonly NetworkLogEntry[]): string {
  return entries.some((e) => e.scope === 'external' && e.purpose === 'ai-summary')
    ? 'AI 要約のために差分テキストを送信しました。ファイル本文とコメントは送信していません。'
    : 'ファイル本文・差分・コメントはこの端末から出ていません。';
}
