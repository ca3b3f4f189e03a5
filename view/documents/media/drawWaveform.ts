// Drawing the two waveforms over each other, the changed buckets marked behind them, and below
// them a band of the spectral difference, one column per bucket.

import { CHANGED_BUCKET_DELTA, type AudioComparison } from './audioPeaks';
import { CHANGED_SPECTRUM_DELTA } from './audioSpectrum';
import { SPECTRAL_BAND_LABEL, waveformLegend } from './mediaTexts';

export const DEFAULT_WAVEFORM_SIZE = { width: 800, height: 220 } as const;
/** The spectral band's height and its gap to the waveforms, in CSS pixels. */
export const SPECTRAL_BAND = { height: 18, gap: 4 } as const;
const SPECTRAL_COLOUR = '163, 113, 247';

/** The band's opacity for a bucket: faint below the changed mark, strong above it. */
export function spectralAlpha(delta: number): number {
  if (delta <= 0) return 0;
  return delta > CHANGED_SPECTRUM_DELTA ? 0.35 + 0.6 * Math.min(1, delta) : 0.6 * delta;
}

/** The part of a 2D context the drawing uses. */
export type WaveformContext = Pick<
  CanvasRenderingContext2D,
  | 'clearRect'
  | 'fillRect'
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'stroke'
  | 'fillText'
  | 'setTransform'
> & {
  fillStyle: CanvasRenderingContext2D['fillStyle'];
  strokeStyle: CanvasRenderingContext2D['strokeStyle'];
  lineWidth: number;
  font: string;
  textAlign: CanvasTextAlign;
  textBaseline: CanvasTextBaseline;
};

/** Draws in CSS pixels of a box `width` × `height`; the caller scales for the pixel ratio. */
export function drawWaveform(
  context: WaveformContext,
  width: number,
  height: number,
  comparison: AudioComparison,
): void {
  const buckets = comparison.delta.length;
  const column = width / buckets;
  const spectral = comparison.spectral;
  const waveHeight = spectral ? height - SPECTRAL_BAND.height - SPECTRAL_BAND.gap : height;
  const mid = waveHeight / 2;
  const reach = mid - 4;
  context.clearRect(0, 0, width, height);

  context.fillStyle = 'rgba(227, 179, 65, 0.15)';
  for (let i = 0; i < buckets; i++) {
    if (comparison.delta[i]! > CHANGED_BUCKET_DELTA)
      context.fillRect(i * column, 0, column, waveHeight);
  }

  if (spectral) {
    const top = height - SPECTRAL_BAND.height;
    context.fillStyle = 'rgba(255, 255, 255, 0.04)';
    context.fillRect(0, top, width, SPECTRAL_BAND.height);
    for (let i = 0; i < buckets; i++) {
      const alpha = spectralAlpha(spectral.delta[i]!);
      if (alpha === 0) continue;
      context.fillStyle = `rgba(${SPECTRAL_COLOUR}, ${alpha.toFixed(3)})`;
      context.fillRect(i * column, top, column, SPECTRAL_BAND.height);
    }
    context.font = '10px sans-serif';
    context.fillStyle = 'rgba(230, 237, 243, 0.7)';
    context.textAlign = 'left';
    context.textBaseline = 'middle';
    context.fillText(SPECTRAL_BAND_LABEL, 4, top + SPECTRAL_BAND.height / 2);
  }

  context.strokeStyle = 'rgba(255, 255, 255, 0.08)';
  context.lineWidth = 1;
  context.beginPath();
  context.moveTo(0, mid);
  context.lineTo(width, mid);
  context.stroke();

  const lines = (peaks: Float32Array, colour: string) => {
    context.strokeStyle = colour;
    context.beginPath();
    for (let i = 0; i < buckets; i++) {
      const x = (i + 0.5) * column;
      context.moveTo(x, mid - peaks[i]! * reach);
      context.lineTo(x, mid + peaks[i]! * reach);
    }
    context.stroke();
  };
  lines(comparison.left.peaks, 'rgba(248, 81, 73, 0.7)');
  lines(comparison.right.peaks, 'rgba(46, 160, 67, 0.7)');

  context.font = '11px monospace';
  context.fillStyle = 'rgba(230, 237, 243, 0.85)';
  context.textAlign = 'right';
  context.textBaseline = 'top';
  context.fillText(waveformLegend(comparison), width - 8, 6);
}
