// Coarse waveforms of two decoded tracks and how far apart they are, bucket by bucket. Each
// track is divided by its own length, so tracks of different durations are compared by
// relative position, not by time. Beside the peaks, each bucket's short-time spectrum.

import type { ContainerFacts } from './mediaHeader';
import {
  compareSpectra,
  trackSpectra,
  type SpectralComparison,
  type TrackSpectra,
} from './audioSpectrum';

export const BUCKET_COUNT = 2048;
/** A bucket whose peaks differ by more than this counts as changed. */
export const CHANGED_BUCKET_DELTA = 0.05;

/** What the file is: its own rate, channels and length, not those of the decoded samples. */
export interface TrackSummary {
  readonly durationSec: number;
  /** Hz as stored in the file; null when its header does not say. */
  readonly sampleRate: number | null;
  readonly channels: number;
  /** Samples per channel in the file (at its own rate). */
  readonly numSamples: number;
}

export interface TrackPeaks {
  readonly peaks: Float32Array;
  readonly summary: TrackSummary;
  /** Absent for a track whose spectra were not taken; the comparison then has none either. */
  readonly spectra?: TrackSpectra;
}

export interface AudioComparison {
  readonly left: TrackPeaks;
  readonly right: TrackPeaks;
  readonly delta: Float32Array;
  readonly stats: {
    readonly bucketCount: number;
    readonly changedBuckets: number;
    readonly meanDelta: number;
    readonly maxDelta: number;
  };
  readonly spectral: SpectralComparison | null;
}

/** What the comparison needs of a decoded track (an AudioBuffer has all of it). */
export interface DecodedTrack {
  readonly duration: number;
  readonly sampleRate: number;
  readonly numberOfChannels: number;
  readonly length: number;
  getChannelData(channel: number): Float32Array;
}

/** The largest absolute channel mean in each bucket, at most 1; an empty bucket is 0. */
export function trackPeaks(
  channels: readonly Float32Array[],
  samples: number,
  buckets = BUCKET_COUNT,
): Float32Array {
  const peaks = new Float32Array(buckets);
  const count = channels.length;
  if (count === 0) return peaks;
  const first = channels[0]!;
  const second = channels[1];
  for (let l = 0; l < buckets; l++) {
    const start = Math.floor((l * samples) / buckets);
    const end = Math.min(samples, Math.floor(((l + 1) * samples) / buckets));
    let peak = 0;
    // Mono and stereo are nearly every file; they get a loop without the inner channel loop.
    if (count === 1) {
      for (let s = start; s < end; s++) {
        const v = Math.abs(first[s]!);
        if (v > peak) peak = v;
      }
    } else if (count === 2) {
      for (let s = start; s < end; s++) {
        const v = Math.abs((first[s]! + second![s]!) / 2);
        if (v > peak) peak = v;
      }
    } else {
      for (let s = start; s < end; s++) {
        let sum = 0;
        for (let c = 0; c < count; c++) sum += channels[c]![s]!;
        const v = Math.abs(sum / count);
        if (v > peak) peak = v;
      }
    }
    peaks[l] = Math.min(1, peak);
  }
  return peaks;
}

/**
 * The facts of a file: its header's where it has them. The decoded track is at the audio
 * facility's own rate, so its rate is never the file's; its channel count and length are.
 */
export function summaryOf(
  track: Pick<DecodedTrack, 'duration' | 'numberOfChannels' | 'length'>,
  file: ContainerFacts | null,
): TrackSummary {
  const durationSec = file?.durationSec ?? track.duration;
  const sampleRate = file?.sampleRate ?? null;
  return {
    durationSec,
    sampleRate,
    channels: file?.channels ?? track.numberOfChannels,
    numSamples: sampleRate === null ? track.length : Math.round(durationSec * sampleRate),
  };
}

export function peaksOf(track: DecodedTrack, file: ContainerFacts | null = null): TrackPeaks {
  return { peaks: trackPeaks(channelsOf(track), track.length), summary: summaryOf(track, file) };
}

export function channelsOf(track: DecodedTrack): Float32Array[] {
  return Array.from({ length: track.numberOfChannels }, (_, c) => track.getChannelData(c));
}

/** The peaks and the spectra of a track. */
export function analyseTrack(track: DecodedTrack, file: ContainerFacts | null = null): TrackPeaks {
  const channels = channelsOf(track);
  return {
    peaks: trackPeaks(channels, track.length),
    summary: summaryOf(track, file),
    spectra: trackSpectra(channels, track.length),
  };
}

export function compareTracks(left: TrackPeaks, right: TrackPeaks): AudioComparison {
  const delta = new Float32Array(BUCKET_COUNT);
  let sum = 0;
  let max = 0;
  let changed = 0;
  for (let i = 0; i < BUCKET_COUNT; i++) {
    const d = Math.abs(left.peaks[i]! - right.peaks[i]!);
    delta[i] = d;
    sum += d;
    if (d > max) max = d;
    if (d > CHANGED_BUCKET_DELTA) changed++;
  }
  return {
    left,
    right,
    delta,
    stats: {
      bucketCount: BUCKET_COUNT,
      changedBuckets: changed,
      meanDelta: sum / BUCKET_COUNT,
      maxDelta: max,
    },
    spectral: left.spectra && right.spectra ? compareSpectra(left.spectra, right.spectra) : null,
  };
}
