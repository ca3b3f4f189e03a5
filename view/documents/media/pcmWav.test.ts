import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { decodePcmWav, pcmLayout } from './pcmWav';

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-pcm-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const sox = (...args: string[]) => execFileSync('sox', args, { cwd: dir, stdio: 'pipe' });
const bytesOf = (name: string) => new Uint8Array(readFileSync(join(dir, name)));

/** sox's own reading of a file: its samples as 32-bit floats, interleaved. */
function soxSamples(name: string): Float32Array {
  const raw = execFileSync('sox', [name, '-t', 'f32', '-'], { cwd: dir, maxBuffer: 1 << 28 });
  return new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
}

describe('reading the samples of a PCM WAV file', () => {
  it.each([
    ['u8.wav', ['-b', '8', '-e', 'unsigned-integer'], 1],
    ['s16.wav', ['-b', '16'], 2],
    ['s16-mono.wav', ['-b', '16'], 1],
    ['s24.wav', ['-b', '24'], 2],
    ['f32.wav', ['-e', 'floating-point', '-b', '32'], 2],
  ] as const)('%s: every sample as sox reads it', async (name, encoding, channels) => {
    // A sweep with noise, 30 s at 22.05 kHz: more than one chunk of frames.
    sox(
      '-n',
      '-r',
      '22050',
      '-c',
      String(channels),
      ...encoding,
      name,
      'synth',
      '30',
      'sine',
      '100-4000',
      'whitenoise',
      'vol',
      '0.9',
    );
    const bytes = bytesOf(name);
    const layout = pcmLayout(bytes)!;
    expect(layout).toMatchObject({ channels, sampleRate: 22050 });
    // The header alone, with the file's size, says the same.
    expect(pcmLayout(bytes.subarray(0, 1024), bytes.length)).toEqual(layout);
    const track = await decodePcmWav(new Blob([bytes]), layout);
    const reference = soxSamples(name);
    expect(track.length * channels).toBe(reference.length);
    for (let c = 0; c < channels; c++) {
      const samples = track.getChannelData(c);
      let differing = 0;
      for (let f = 0; f < track.length; f++) {
        if (samples[f] !== reference[f * channels + c]) differing++;
      }
      expect(differing).toBe(0);
    }
  });

  it('keeps the floats of a float file as they are, beyond ±1 and not numbers alike', async () => {
    // sox clips what it writes, so this file is made by hand.
    const values = [1.5, -2, Number.NaN, Number.POSITIVE_INFINITY, 0.25, -0, 1e-40, 3];
    const body = new DataView(new ArrayBuffer(44 + values.length * 4));
    const text = (at: number, t: string) => {
      for (let i = 0; i < 4; i++) body.setUint8(at + i, t.charCodeAt(i));
    };
    text(0, 'RIFF');
    body.setUint32(4, 36 + values.length * 4, true);
    text(8, 'WAVE');
    text(12, 'fmt ');
    body.setUint32(16, 16, true);
    [3, 1].forEach((v, i) => body.setUint16(20 + i * 2, v, true));
    body.setUint32(24, 44100, true);
    body.setUint32(28, 44100 * 4, true);
    [4, 32].forEach((v, i) => body.setUint16(32 + i * 2, v, true));
    text(36, 'data');
    body.setUint32(40, values.length * 4, true);
    values.forEach((v, i) => body.setFloat32(44 + i * 4, v, true));
    const bytes = new Uint8Array(body.buffer);
    const layout = pcmLayout(bytes)!;
    expect(layout).toMatchObject({ channels: 1, bits: 32, float: true, frames: values.length });
    const track = await decodePcmWav(new Blob([bytes]), layout);
    expect([...track.getChannelData(0)]).toEqual(values.map((v) => Math.fround(v)));
  });

  it('leaves compressed, 32-bit integer and many-channel files to the audio facility', () => {
    sox('-n', '-r', '8000', '-c', '1', '-e', 'a-law', 'alaw.wav', 'synth', '0.5', 'sine', '440');
    sox(
      '-n',
      '-r',
      '8000',
      '-c',
      '1',
      '-e',
      'ima-adpcm',
      'adpcm.wav',
      'synth',
      '0.5',
      'sine',
      '440',
    );
    sox('-n', '-r', '8000', '-c', '6', '-b', '16', 'six.wav', 'synth', '0.5', 'sine', '440');
    sox('-n', '-r', '8000', '-c', '1', '-b', '32', 's32.wav', 'synth', '0.5', 'sine', '440');
    sox(
      '-n',
      '-r',
      '8000',
      '-c',
      '1',
      '-e',
      'floating-point',
      '-b',
      '64',
      'f64.wav',
      'synth',
      '0.5',
      'sine',
      '440',
    );
    sox('-n', '-r', '8000', '-c', '1', '-e', 'mu-law', 'ulaw.wav', 'synth', '0.5', 'sine', '440');
    for (const name of ['alaw.wav', 'adpcm.wav', 'six.wav', 's32.wav', 'f64.wav', 'ulaw.wav'])
      expect(pcmLayout(bytesOf(name))).toBeNull();
    expect(pcmLayout(new TextEncoder().encode('RIFF....WAVEnot a wave'))).toBeNull();
  });
});
