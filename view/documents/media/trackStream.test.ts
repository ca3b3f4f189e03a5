import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { analyseTrack, trackPeaks } from './audioPeaks';
import { trackSpectra } from './audioSpectrum';
import { analysePcmWav, decodePcmWav, pcmLayout } from './pcmWav';
import { TrackStream } from './trackStream';

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-stream-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const sox = (...args: string[]) => execFileSync('sox', args, { cwd: dir, stdio: 'pipe' });

/** sox's own reading of a file, channel by channel, as 32-bit floats. */
function soxChannels(name: string, channels: number): Float32Array[] {
  const raw = execFileSync('sox', [name, '-t', 'f32', '-'], { cwd: dir, maxBuffer: 1 << 28 });
  const all = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
  const frames = all.length / channels;
  return Array.from({ length: channels }, (_, c) => {
    const out = new Float32Array(frames);
    for (let f = 0; f < frames; f++) out[f] = all[f * channels + c]!;
    return out;
  });
}

/** How many values differ, by bit pattern (a large array compared element by element). */
function differing(a: Float32Array, b: Float32Array): number {
  if (a.length !== b.length) return Math.max(a.length, b.length);
  const x = new Uint32Array(a.buffer, a.byteOffset, a.length);
  const y = new Uint32Array(b.buffer, b.byteOffset, b.length);
  let n = 0;
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) n++;
  return n;
}

/** The track fed to a stream in slices of the given sizes, repeated until it is all in. */
function streamed(channels: Float32Array[], slices: readonly number[], buckets: number) {
  const samples = channels[0]?.length ?? 0;
  const stream = new TrackStream(samples, channels.length, buckets);
  for (let from = 0, k = 0; from < samples; k++) {
    const count = Math.min(slices[k % slices.length]!, samples - from);
    stream.add(
      channels.map((c) => c.subarray(from, from + count)),
      from,
      count,
    );
    from += count;
  }
  return stream.finish();
}

describe('the figures of a track taken slice by slice', () => {
  it.each([
    // name, channels, seconds, encoding
    ['s16.wav', 2, '12', ['-b', '16']],
    ['u8-mono.wav', 1, '7', ['-b', '8', '-e', 'unsigned-integer']],
  ] as const)(
    '%s: the same peaks and spectra as the whole decoded track',
    async (name, channels, seconds, encoding) => {
      // A sweep with noise and a silent stretch, at 22.05 kHz.
      sox(
        '-n',
        '-r',
        '22050',
        '-c',
        String(channels),
        ...encoding,
        name,
        'synth',
        seconds,
        'sine',
        '100-4000',
        'whitenoise',
        'vol',
        '0.7',
        'pad',
        '0',
        '2',
      );
      const bytes = new Uint8Array(readFileSync(join(dir, name)));
      const layout = pcmLayout(bytes)!;
      const whole = analyseTrack(await decodePcmWav(new Blob([bytes]), layout));
      const slices = await analysePcmWav(new Blob([bytes]), layout);
      expect(differing(slices.peaks, whole.peaks)).toBe(0);
      expect(differing(slices.spectra.power, whole.spectra!.power)).toBe(0);
      expect(differing(slices.spectra.shares, whole.spectra!.shares)).toBe(0);
      // And the peaks are those of sox's own reading of the file.
      const reference = soxChannels(name, channels);
      expect(differing(trackPeaks(reference, reference[0]!.length), slices.peaks)).toBe(0);
    },
  );

  it.each([
    // channels, samples, buckets, slice sizes
    [3, 50_000, 64, [997, 4096, 1]],
    [2, 3_000, 64, [7, 1500]],
    [1, 40, 64, [3]],
  ] as const)(
    '%i channels, %i samples in %i buckets, in uneven slices',
    (count, samples, buckets, sizes) => {
      // A deterministic noise, so every bucket's peak and spectrum is its own.
      let seed = 12345;
      const noise = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32) * 2 - 1;
      const channels = Array.from({ length: count }, () =>
        Float32Array.from({ length: samples }, noise),
      );
      const figures = streamed(channels, sizes, buckets);
      expect(differing(figures.peaks, trackPeaks(channels, samples, buckets))).toBe(0);
      const spectra = trackSpectra(channels, samples, buckets);
      expect(differing(figures.spectra.power, spectra.power)).toBe(0);
      expect(differing(figures.spectra.shares, spectra.shares)).toBe(0);
      expect(figures.spectra.power.some((p) => p > 0)).toBe(true);
    },
  );

  it('refuses slices out of order and a track not read whole', () => {
    const stream = new TrackStream(100, 1, 8);
    stream.add([new Float32Array(10)], 0, 10);
    expect(() => stream.add([new Float32Array(10)], 20, 10)).toThrow(RangeError);
    expect(() => stream.finish()).toThrow(RangeError);
  });
});
