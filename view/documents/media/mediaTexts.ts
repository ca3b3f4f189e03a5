// What the audio and video comparisons say.

import type { AudioComparison, TrackSummary } from './audioPeaks';

export const AUDIO_LOADING = '音声デコーダを読み込み中…';
export const VIDEO_LOADING = '動画プレビューを読み込み中…';
export const AUDIO_DECODING = '音声をデコード中…';
export const AUDIO_DECODE_FAILED = '音声のデコードに失敗しました';
export const NO_WEB_AUDIO = 'このブラウザは Web Audio API をサポートしていません';
export const PLAY = '同期再生';
export const STOP = '停止';
export const PLAY_FAILED = '再生に失敗しました（コーデック非対応の可能性）';
export const PLAY_NOT_ALLOWED =
  '再生が許可されませんでした。もう一度「同期再生」を押してください。';
export const PLAY_INTERRUPTED =
  '読み込みの途中で再生が中断されました。もう一度「同期再生」を押してください。';

/**
 * What a refused start of playback says, by the reason the element gave: only an element that
 * found no source it can play points at the codec; a load cut short or a start the engine did
 * not allow is said as such.
 */
export function playFailureText(error: unknown): string {
  const name = error instanceof Error || error instanceof DOMException ? error.name : '';
  if (name === 'NotAllowedError') return PLAY_NOT_ALLOWED;
  if (name === 'AbortError') return PLAY_INTERRUPTED;
  return PLAY_FAILED;
}
export const FRAME_COMPARE = 'フレーム比較';
export const FRAME_COMPARE_TOOLTIP = '現在のフレームでピクセル比較';
export const FRAME_COMPARING = '比較中…';
export const FRAME_FAILED = '現在のフレームを比較できませんでした';

const two = (n: number) => String(n).padStart(2, '0');

export const UNKNOWN_RATE = 'サンプルレート不明';

/**
 * "h:mm:ss" from one hour up, "mm:ss" below, whole seconds cut off; with `digits`, that many
 * decimals of the second, rounded ("00:02.5"). "--:--" for a time that is not one.
 */
export function formatTime(seconds: number, digits: 0 | 1 | 2 = 0): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '--:--';
  const scale = 10 ** digits;
  const units = digits === 0 ? Math.floor(seconds) : Math.round(seconds * scale);
  const whole = Math.floor(units / scale);
  const fraction = digits === 0 ? '' : `.${String(units % scale).padStart(digits, '0')}`;
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = whole % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s)}${fraction}` : `${two(m)}:${two(s)}${fraction}`;
}

/**
 * Decimals for showing two durations side by side: none when they differ by a second or more
 * (or not at all), tenths when less, so 2.0 s and 2.5 s do not both read "00:02"; hundredths
 * when the tenths still agree.
 */
export function durationDigits(a: number, b: number): 0 | 1 | 2 {
  if (!Number.isFinite(a) || !Number.isFinite(b) || a === b || Math.abs(a - b) >= 1) return 0;
  return formatTime(a, 1) !== formatTime(b, 1) ? 1 : 2;
}

const kilohertz = (rate: number | null) => (rate === null ? UNKNOWN_RATE : `${rate / 1000} kHz`);

export function trackLine(summary: TrackSummary, digits: 0 | 1 | 2 = 0): string {
  return `${formatTime(summary.durationSec, digits)} · ${kilohertz(summary.sampleRate)} · ${summary.channels}ch`;
}

/** The notice when the tracks differ in sample rate or channel count, else null. */
export function mismatchNotice(left: TrackSummary, right: TrackSummary): string | null {
  const items: string[] = [];
  const rates = left.sampleRate !== null && right.sampleRate !== null;
  if (rates && left.sampleRate !== right.sampleRate) items.push('サンプルレート');
  if (left.channels !== right.channels) items.push('チャンネル数');
  if (items.length === 0) return null;
  return `左右で${items.join('と')}が異なります。波形の差分は参考値としてご利用ください。`;
}

const percent = (x: number) => `${(x * 100).toFixed(1)}%`;

export function bucketLine(comparison: AudioComparison): string {
  const { changedBuckets, bucketCount, meanDelta, maxDelta } = comparison.stats;
  return `差分バケット: ${changedBuckets} / ${bucketCount}（平均 ${percent(meanDelta)} · 最大 ${percent(maxDelta)}）`;
}

/** The spectral count, beside the buckets of the peak envelope. */
export function spectralLine(comparison: AudioComparison): string | null {
  const spectral = comparison.spectral;
  if (!spectral) return null;
  return `スペクトル差分 ${spectral.changedBuckets} / ${comparison.stats.bucketCount}`;
}

export const SPECTRAL_BAND_LABEL = 'スペクトル';

export function waveformLegend(comparison: AudioComparison): string {
  return `Δmean ${percent(comparison.stats.meanDelta)} / max ${percent(comparison.stats.maxDelta)}`;
}

export const videoLoadFailed = (side: 'left' | 'right', name: string) =>
  `${side === 'left' ? '左' : '右'}動画の読み込みに失敗しました（${name}）。コーデック非対応の可能性があります。`;

export function frameLines(diffRatio: number, width: number, height: number, time: number) {
  return [
    `フレーム差分率: ${(diffRatio * 100).toFixed(2)}%`,
    `比較領域: ${width}×${height}`,
    `時刻: ${formatTime(time)}`,
  ];
}
