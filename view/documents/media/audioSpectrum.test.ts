import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { analyseTrack, BUCKET_COUNT, compareTracks, type DecodedTrack } from './audioPeaks';
import { compareSpectra, SPECTRUM_BINS, SPECTRUM_SIZE, trackSpectra } from './audioSpectrum';
import { createFft } from './fft';
import { spectralLine } from './mediaTexts';

const RATE = 44100;

/** Samples made by sox (`effects` after `-n`), read back as 32-bit floats, one array per channel. */
function sox(channels: number, ...effects: string[]): Float32Array[] {
  const raw = execFileSync(
    'sox',
    ['-n', '-r', String(RATE), '-c', String(channels), '-t', 'f32', '-', ...effects],
    { maxBuffer: 1 << 26 },
  );
  const all = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
  const frames = all.length / channels;
  return Array.from({ length: channels }, (_, c) => {
    const one = new Float32Array(frames);
    for (let f = 0; f < frames; f++) one[f] = all[f * channels + c]!;
    return one;
  });
}

const track = (channels: Float32Array[]): DecodedTrack => ({
  duration: channels[0]!.length / RATE,
  sampleRate: RATE,
  numberOfChannels: channels.length,
  length: channels[0]!.length,
  getChannelData: (c) => channels[c]!,
});
const compare = (a: Float32Array[], b: Float32Array[]) =>
  compareTracks(analyseTrack(track(a)), analyseTrack(track(b)));

describe('the fast Fourier transform', () => {
  it('gives the discrete Fourier transform computed term by term', () => {
    for (const size of [8, 64, SPECTRUM_SIZE]) {
      const input = Array.from(
        { length: size },
        (_, i) => Math.sin(i * 0.37) + ((i * 7919) % 13) / 13,
      );
      const re = Float64Array.from(input);
      const im = new Float64Array(size);
      createFft(size).transform(re, im);
      for (const k of [0, 1, 3, size / 2 - 1, size / 2, size - 1]) {
        let wantRe = 0;
        let wantIm = 0;
        for (let n = 0; n < size; n++) {
          wantRe += input[n]! * Math.cos((-2 * Math.PI * k * n) / size);
          wantIm += input[n]! * Math.sin((-2 * Math.PI * k * n) / size);
        }
        expect(re[k]).toBeCloseTo(wantRe, 8);
        expect(im[k]).toBeCloseTo(wantIm, 8);
      }
    }
    expect(() => createFft(12)).toThrow(RangeError);
  });
});

describe('the spectral comparison of two tracks', () => {
  it('tells a 440 Hz tone from a 660 Hz one of the same loudness, which the peaks cannot', () => {
    const low = sox(1, 'synth', '2', 'sine', '440', 'vol', '0.5');
    const high = sox(1, 'synth', '2', 'sine', '660', 'vol', '0.5');
    const result = compare(low, high);
    expect(result.stats.changedBuckets).toBe(0);
    expect(result.spectral!.changedBuckets).toBe(BUCKET_COUNT);
    expect(result.spectral!.meanDelta).toBeGreaterThan(0.9);
    expect(spectralLine(result)).toBe('スペクトル差分 2048 / 2048');
  });

  it('puts a tone in the bin of its frequency', () => {
    const { shares } = trackSpectra(sox(1, 'synth', '1', 'sine', '1000'), RATE, 4);
    const row = shares.subarray(SPECTRUM_BINS, 2 * SPECTRUM_BINS);
    const loudest = row.indexOf(Math.max(...row));
    expect(loudest).toBe(Math.round((1000 / RATE) * SPECTRUM_SIZE));
  });

  it('finds nothing between a track and itself louder, in stereo, or resampled', () => {
    const swell = ['synth', '3', 'sine', '220-880', 'tremolo', '2', '60'];
    const mono = sox(1, ...swell);
    const same = compare(
      mono,
      mono.map((c) => c.slice()),
    );
    expect(same.spectral).toMatchObject({ changedBuckets: 0, maxDelta: 0 });

    // Louder: the peaks see it, the spectra (shares of each bucket's power) do not.
    const louder = compare(mono, [mono[0]!.map((v) => v * 0.8)]);
    expect(louder.stats.changedBuckets).toBeGreaterThan(BUCKET_COUNT / 2);
    expect(louder.spectral!.changedBuckets).toBe(0);

    expect(compare(mono, sox(2, ...swell)).spectral!.changedBuckets).toBe(0);

    // Made at 48 kHz and brought to 44.1 kHz by sox, as the window's decoder brings every file
    // to its own rate.
    const made = execFileSync('sox', ['-n', '-r', '48000', '-c', '1', '-t', 'f32', '-', ...swell], {
      maxBuffer: 1 << 26,
    });
    const resampled = execFileSync(
      'sox',
      ['-t', 'f32', '-r', '48000', '-c', '1', '-', '-t', 'f32', '-r', String(RATE), '-'],
      { input: made, maxBuffer: 1 << 26 },
    );
    const other = new Float32Array(
      resampled.buffer,
      resampled.byteOffset,
      resampled.byteLength / 4,
    );
    expect(Math.abs(other.length - mono[0]!.length)).toBeLessThan(4);
    expect(compare(mono, [Float32Array.from(other)]).spectral!.changedBuckets).toBe(0);
  });

  it('counts silence against sound as changed and two silences as the same', () => {
    const tone = sox(1, 'synth', '2', 'sine', '440');
    const late = sox(1, 'synth', '2', 'sine', '440', 'pad', '1', '0', 'trim', '0', '2');
    const result = compare(tone, late).spectral!;
    // The first half of the late track is silent: about half the buckets.
    expect(result.changedBuckets).toBeGreaterThan(BUCKET_COUNT * 0.45);
    expect(result.changedBuckets).toBeLessThan(BUCKET_COUNT * 0.55);
    expect(result.delta[10]).toBe(1);
    const quiet = [new Float32Array(RATE)];
    expect(compare(quiet, quiet).spectral).toMatchObject({ changedBuckets: 0, maxDelta: 0 });
    expect(() =>
      compareSpectra(
        trackSpectra(tone, tone[0]!.length, 4),
        trackSpectra(tone, tone[0]!.length, 8),
      ),
    ).toThrow(RangeError);
  });
});
