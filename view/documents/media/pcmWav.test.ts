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

  it('leaves compressed, deeper and many-channel files to the audio facility', () => {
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
    sox('-n', '-r', '8000', '-c', '1', '-b', '24', 's24.wav', 'synth', '0.5', 'sine', '440');
    sox(
      '-n',
      '-r',
      '8000',
      '-c',
      '1',
      '-e',
      'floating-point',
      'f32.wav',
      'synth',
      '0.5',
      'sine',
      '440',
    );
    for (const name of ['alaw.wav', 'adpcm.wav', 'six.wav', 's32.wav', 's24.wav', 'f32.wav'])
      expect(pcmLayout(bytesOf(name))).toBeNull();
    expect(pcmLayout(new TextEncoder().encode('RIFF....WAVEnot a wave'))).toBeNull();
  });
});
