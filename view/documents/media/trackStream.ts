// The peaks and spectra of a track taken as its samples arrive, slice by slice, so that a long
// file is never held decoded whole: only each bucket's peak and the samples of the analysis
// frames are kept. The figures are those `analyseTrack` draws from the whole track, value for
// value: the same channel means, the same maxima, the same frames.

import { BUCKET_COUNT } from './audioPeaks';
import {
  fillKeptFrame,
  framePlan,
  spectraOfFrames,
  SPECTRUM_BINS,
  SPECTRUM_SIZE,
  type FramePlan,
  type TrackSpectra,
} from './audioSpectrum';

export interface StreamedFigures {
  readonly peaks: Float32Array;
  readonly spectra: TrackSpectra;
}

/** The channel mean of sample `s` of a slice, as the whole-track analysis computes it. */
function meanAt(channels: readonly Float32Array[], s: number): number {
  const count = channels.length;
  if (count === 1) return channels[0]![s]!;
  if (count === 2) return (channels[0]![s]! + channels[1]![s]!) / 2;
  let sum = 0;
  for (let c = 0; c < count; c++) sum += channels[c]![s]!;
  return sum / count;
}

export class TrackStream {
  private readonly peaks: Float32Array;
  private readonly plan: FramePlan;
  /** Every frame's channel means, one frame after the other; zero outside the track. */
  private readonly kept: Float64Array;
  private received = 0;

  constructor(
    private readonly samples: number,
    private readonly channelCount: number,
    private readonly buckets = BUCKET_COUNT,
  ) {
    this.peaks = new Float32Array(buckets);
    this.plan = framePlan(samples, buckets);
    const analysed = samples > 0 && channelCount > 0;
    this.kept = new Float64Array(analysed ? this.plan.bucket.length * SPECTRUM_SIZE : 0);
  }

  /** Takes samples `from` … `from + count` of the track; slices come in order. */
  add(channels: readonly Float32Array[], from: number, count: number): void {
    if (from !== this.received || channels.length !== this.channelCount) {
      throw new RangeError('a slice out of order');
    }
    const to = from + count;
    this.received = to;
    if (this.channelCount === 0 || count === 0) return;
    this.addPeaks(channels, from, to);
    this.addFrames(channels, from, to);
  }

  private addPeaks(channels: readonly Float32Array[], from: number, to: number): void {
    const { samples, buckets, peaks } = this;
    // The bucket holding `from`: the last whose start is at or before it.
    let l = Math.min(buckets - 1, Math.floor((from * buckets) / samples));
    while (l > 0 && Math.floor((l * samples) / buckets) > from) l--;
    while (l + 1 < buckets && Math.floor(((l + 1) * samples) / buckets) <= from) l++;
    for (; l < buckets; l++) {
      const start = Math.max(from, Math.floor((l * samples) / buckets));
      const end = Math.min(to, samples, Math.floor(((l + 1) * samples) / buckets));
      if (start >= to) break;
      let peak = peaks[l]!;
      for (let s = start; s < end; s++) {
        const v = Math.abs(meanAt(channels, s - from));
        if (v > peak) peak = v;
      }
      peaks[l] = peak;
    }
  }

  private addFrames(channels: readonly Float32Array[], from: number, to: number): void {
    const { start } = this.plan;
    for (let f = 0; f < start.length; f++) {
      const first = start[f]!;
      const lo = Math.max(from, first);
      const hi = Math.min(to, first + SPECTRUM_SIZE);
      const at = f * SPECTRUM_SIZE - first;
      for (let s = lo; s < hi; s++) this.kept[at + s] = meanAt(channels, s - from);
    }
  }

  /** The figures once every sample has come. */
  finish(): StreamedFigures {
    if (this.received !== this.samples) throw new RangeError('the track was not read whole');
    const peaks = this.peaks.map((p) => Math.min(1, p));
    if (this.kept.length === 0) {
      const { buckets } = this;
      return {
        peaks,
        spectra: {
          shares: new Float32Array(buckets * SPECTRUM_BINS),
          power: new Float32Array(buckets),
        },
      };
    }
    const spectra = spectraOfFrames(this.plan, this.buckets, (target, f) =>
      fillKeptFrame(target, this.kept, f),
    );
    return { peaks, spectra };
  }
}
