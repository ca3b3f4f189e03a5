// Short-time spectra of a decoded track, one per waveform bucket, and how far two tracks' spectra
// are apart bucket by bucket. The peak envelope only sees loudness: a 440 Hz and a 660 Hz tone
// of the same loudness have the same peaks. The spectra see pitch and timbre; each bucket's
// spectrum is taken as shares of its power, so a change of volume alone leaves them alone and
// stays the envelope's to report.

import { BUCKET_COUNT } from './audioPeaks';
import { createFft } from './fft';

/** Samples per analysis frame: 46 ms at 44.1 kHz, bins 21.5 Hz apart. */
export const SPECTRUM_SIZE = 2048;
export const SPECTRUM_BINS = SPECTRUM_SIZE / 2;
/** A long bucket is analysed in up to this many frames spread over it, averaged. */
export const FRAMES_PER_BUCKET = 2;
/** Mean square below this (−60 dBFS) is silence, whose spectrum says nothing. */
export const SILENT_POWER = 1e-6;
/** A bucket whose spectra differ by more than this share of their power counts as changed. */
export const CHANGED_SPECTRUM_DELTA = 0.25;

export interface TrackSpectra {
  /** `buckets` × `SPECTRUM_BINS`: each bucket's power per bin as a share of its total (sum 1). */
  readonly shares: Float32Array;
  /** Each bucket's mean square (window-weighted) of the analysed samples. */
  readonly power: Float32Array;
}

export interface SpectralComparison {
  /** Per bucket, half the summed absolute difference of the two sides' shares: 0 … 1. */
  readonly delta: Float32Array;
  readonly changedBuckets: number;
  readonly meanDelta: number;
  readonly maxDelta: number;
}

const fft = createFft(SPECTRUM_SIZE);
const hann = (() => {
  const w = new Float64Array(SPECTRUM_SIZE);
  for (let i = 0; i < SPECTRUM_SIZE; i++)
    w[i] = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / SPECTRUM_SIZE);
  return w;
})();
const hannEnergy = hann.reduce((sum, w) => sum + w * w, 0);

/** The windowed channel mean of the frame starting at `from` (zero outside the track). */
function fillFrame(
  target: Float64Array,
  channels: readonly Float32Array[],
  samples: number,
  from: number,
): number {
  const count = channels.length;
  const first = channels[0]!;
  const second = channels[1];
  let energy = 0;
  for (let i = 0; i < SPECTRUM_SIZE; i++) {
    const s = from + i;
    let v = 0;
    if (s >= 0 && s < samples) {
      if (count === 1) v = first[s]!;
      else if (count === 2) v = (first[s]! + second![s]!) / 2;
      else {
        for (let c = 0; c < count; c++) v += channels[c]![s]!;
        v /= count;
      }
    }
    const windowed = v * hann[i]!;
    target[i] = windowed;
    energy += windowed * windowed;
  }
  return energy / hannEnergy;
}

/** Where a track's analysis frames lie: each frame's bucket and first sample, in bucket order. */
export interface FramePlan {
  readonly bucket: Int32Array;
  readonly start: Float64Array;
  /** Frames per bucket. */
  readonly framesIn: Uint8Array;
}

/**
 * Frames are centred in their bucket (a bucket shorter than a frame borrows from its
 * neighbours); a long bucket gets up to `FRAMES_PER_BUCKET` spread over it.
 */
export function framePlan(samples: number, buckets = BUCKET_COUNT): FramePlan {
  const frameBucket: number[] = [];
  const frameStart: number[] = [];
  const framesIn = new Uint8Array(buckets);
  for (let l = 0; l < buckets; l++) {
    const start = Math.floor((l * samples) / buckets);
    const end = Math.min(samples, Math.floor(((l + 1) * samples) / buckets));
    const length = Math.max(1, end - start);
    const count = Math.min(FRAMES_PER_BUCKET, Math.max(1, Math.floor(length / SPECTRUM_SIZE)));
    framesIn[l] = count;
    for (let j = 0; j < count; j++) {
      frameBucket.push(l);
      frameStart.push(Math.round(start + ((j + 0.5) * length) / count - SPECTRUM_SIZE / 2));
    }
  }
  return { bucket: Int32Array.from(frameBucket), start: Float64Array.from(frameStart), framesIn };
}

/**
 * The spectra of a track divided into `buckets` by its own length, as its peaks are. Frames
 * are transformed two at a time, one as the real and one as the imaginary part.
 */
export function trackSpectra(
  channels: readonly Float32Array[],
  samples: number,
  buckets = BUCKET_COUNT,
): TrackSpectra {
  if (channels.length === 0 || samples === 0) {
    return { shares: new Float32Array(buckets * SPECTRUM_BINS), power: new Float32Array(buckets) };
  }
  const plan = framePlan(samples, buckets);
  return spectraOfFrames(plan, buckets, (target, f) =>
    fillFrame(target, channels, samples, plan.start[f]!),
  );
}

/**
 * The windowed frame `f` from the channel means kept by `FrameSamples`: the same values
 * `fillFrame` takes from the whole channels.
 */
export function fillKeptFrame(target: Float64Array, kept: Float64Array, f: number): number {
  const at = f * SPECTRUM_SIZE;
  let energy = 0;
  for (let i = 0; i < SPECTRUM_SIZE; i++) {
    const windowed = kept[at + i]! * hann[i]!;
    target[i] = windowed;
    energy += windowed * windowed;
  }
  return energy / hannEnergy;
}

/** Each bucket's shares and power from its frames, `fill` writing frame `f` into a buffer. */
export function spectraOfFrames(
  plan: FramePlan,
  buckets: number,
  fill: (target: Float64Array, f: number) => number,
): TrackSpectra {
  const shares = new Float32Array(buckets * SPECTRUM_BINS);
  const power = new Float32Array(buckets);
  const frameBucket = plan.bucket;
  const re = new Float64Array(SPECTRUM_SIZE);
  const im = new Float64Array(SPECTRUM_SIZE);
  const N = SPECTRUM_SIZE;
  for (let f = 0; f < frameBucket.length; f += 2) {
    const a = frameBucket[f]!;
    const paired = f + 1 < frameBucket.length;
    const b = paired ? frameBucket[f + 1]! : -1;
    power[a] = power[a]! + fill(re, f);
    if (paired) power[b] = power[b]! + fill(im, f + 1);
    else im.fill(0);
    fft.transform(re, im);
    // Z = A + iB for real frames A and B: A[k] = (Z[k] + conj Z[N−k]) / 2, B[k] = (Z[k] − conj Z[N−k]) / 2i.
    const rowA = a * SPECTRUM_BINS;
    const rowB = b * SPECTRUM_BINS;
    for (let k = 0; k < SPECTRUM_BINS; k++) {
      const m = k === 0 ? 0 : N - k;
      const sr = re[k]! + re[m]!;
      const di = im[k]! - im[m]!;
      shares[rowA + k] = shares[rowA + k]! + (sr * sr + di * di) / 4;
      if (paired) {
        const si = im[k]! + im[m]!;
        const dr = re[k]! - re[m]!;
        shares[rowB + k] = shares[rowB + k]! + (si * si + dr * dr) / 4;
      }
    }
  }
  for (let l = 0; l < buckets; l++) {
    power[l] = power[l]! / plan.framesIn[l]!;
    const row = shares.subarray(l * SPECTRUM_BINS, (l + 1) * SPECTRUM_BINS);
    let total = 0;
    for (let k = 0; k < SPECTRUM_BINS; k++) total += row[k]!;
    if (power[l]! < SILENT_POWER || total <= 0) row.fill(0);
    else for (let k = 0; k < SPECTRUM_BINS; k++) row[k] = row[k]! / total;
  }
  return { shares, power };
}

/** Bucket by bucket: 0 for the same spectrum or two silences, 1 for silence against sound. */
export function compareSpectra(left: TrackSpectra, right: TrackSpectra): SpectralComparison {
  const buckets = left.power.length;
  if (right.power.length !== buckets) throw new RangeError('spectra of different bucket counts');
  const delta = new Float32Array(buckets);
  let sum = 0;
  let max = 0;
  let changed = 0;
  for (let l = 0; l < buckets; l++) {
    const silentLeft = left.power[l]! < SILENT_POWER;
    const silentRight = right.power[l]! < SILENT_POWER;
    let d: number;
    if (silentLeft || silentRight) {
      d = silentLeft === silentRight ? 0 : 1;
    } else {
      let apart = 0;
      const row = l * SPECTRUM_BINS;
      for (let k = 0; k < SPECTRUM_BINS; k++) {
        apart += Math.abs(left.shares[row + k]! - right.shares[row + k]!);
      }
      d = Math.min(1, apart / 2);
    }
    delta[l] = d;
    sum += d;
    if (d > max) max = d;
    if (d > CHANGED_SPECTRUM_DELTA) changed++;
  }
  return { delta, changedBuckets: changed, meanDelta: sum / buckets, maxDelta: max };
}
