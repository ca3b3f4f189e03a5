import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { readContainerFacts } from './mediaHeader';

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-media-header-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const run = (command: string, args: string[]) =>
  execFileSync(command, args, { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const tone = (rate: number, seconds: number) => [
  '-f',
  'lavfi',
  '-i',
  `sine=f=440:d=${seconds}:r=${rate}`,
];
const ffmpeg = (...args: string[]) => run('ffmpeg', ['-v', 'error', '-y', ...args]);

/** What ffprobe says of the first audio stream: rate, channels, and the stream's or file's length. */
function ffprobe(name: string) {
  const probe = JSON.parse(
    run('ffprobe', [
      '-v',
      'error',
      '-select_streams',
      'a:0',
      '-show_entries',
      'stream=sample_rate,channels,duration:format=duration',
      '-of',
      'json',
      name,
    ]),
  ) as {
    streams: { sample_rate: string; channels: number; duration?: string }[];
    format: { duration: string };
  };
  const stream = probe.streams[0]!;
  return {
    rate: Number(stream.sample_rate),
    channels: stream.channels,
    duration: Number(stream.duration ?? probe.format.duration),
  };
}

// Sound of every container the audio view opens, at rates and lengths that tell them apart.
run('sox', ['-n', '-r', '48000', '-c', '2', 'stereo48.wav', 'synth', '2.5', 'sine', '440']);
run('sox', ['-n', '-r', '44100', '-c', '1', 'mono44.wav', 'synth', '2.0', 'sine', '440']);
run('sox', [
  '-n',
  '-r',
  '96000',
  '-c',
  '2',
  '-b',
  '24',
  'deep.flac',
  'synth',
  '1.7',
  'sine',
  '300',
]);
run('sox', ['-n', '-r', '22050', '-c', '1', 'vorbis.ogg', 'synth', '3.2', 'sine', '500']);
// Six channels of 24 bits: sox writes the extensible form of the WAV header.
run('sox', [
  '-n',
  '-r',
  '88200',
  '-c',
  '6',
  '-b',
  '24',
  'surround.wav',
  'synth',
  '0.9',
  'sine',
  '300',
]);
ffmpeg(...tone(44100, 2.3), '-ac', '2', '-c:a', 'libopus', 'voice.opus');
ffmpeg(...tone(32000, 1.9), '-c:a', 'flac', '-f', 'ogg', 'lossless.oga');
ffmpeg(...tone(44100, 2.3), '-b:a', '128k', 'constant.mp3');
ffmpeg(...tone(32000, 2.3), '-q:a', '4', 'variable.mp3');
ffmpeg(...tone(22050, 1.3), '-b:a', '64k', '-write_xing', '0', 'plain.mp3');
ffmpeg(...tone(48000, 2.3), '-ac', '2', '-c:a', 'aac', 'music.m4a');
ffmpeg(...tone(24000, 2.3), '-c:a', 'aac', 'stream.aac');
ffmpeg(...tone(48000, 2.3), '-c:a', 'libopus', '-f', 'webm', 'voice.weba');
ffmpeg(...tone(44100, 1.1), '-ac', '2', '-c:a', 'libvorbis', 'vorbis.mka');
ffmpeg(
  '-f',
  'lavfi',
  '-i',
  'testsrc=d=2:s=160x120:r=25',
  ...tone(44100, 2),
  '-c:v',
  'libx264',
  '-pix_fmt',
  'yuv420p',
  '-c:a',
  'aac',
  '-shortest',
  'film.mp4',
);
ffmpeg(
  '-f',
  'lavfi',
  '-i',
  'testsrc=d=2:s=160x120:r=25',
  ...tone(48000, 2),
  '-c:v',
  'libvpx',
  '-c:a',
  'libopus',
  '-shortest',
  'film.webm',
);

describe('reading what a sound file is from its container', () => {
  // How close the length must come: the files' own sample counts, except where ffprobe estimates
  // (an ADTS stream or an MP3 without a frame count, by bit rate: within one frame), and for
  // Opus in Ogg, whose 6.5 ms of decoder pre-skip ffprobe counts in and the file's own
  // granule positions leave out.
  it.each([
    ['stereo48.wav', 'wav', 1e-6],
    ['mono44.wav', 'wav', 1e-6],
    ['surround.wav', 'wav', 1e-6],
    ['lossless.oga', 'ogg', 1e-3],
    ['deep.flac', 'flac', 1e-6],
    ['vorbis.ogg', 'ogg', 1e-6],
    ['voice.opus', 'ogg', 0.01],
    ['constant.mp3', 'mp3', 1e-3],
    ['variable.mp3', 'mp3', 1e-3],
    ['plain.mp3', 'mp3', 0.06],
    ['music.m4a', 'mp4', 1e-3],
    ['stream.aac', 'aac', 0.05],
    ['voice.weba', 'webm', 1e-3],
    ['vorbis.mka', 'webm', 1e-3],
    ['film.mp4', 'mp4', 1e-3],
    ['film.webm', 'webm', 1e-3],
  ] as const)('%s: rate, channels and length as ffprobe reads them', (name, format, within) => {
    const facts = readContainerFacts(new Uint8Array(readFileSync(join(dir, name))));
    const probe = ffprobe(name);
    expect(facts).toMatchObject({ format, sampleRate: probe.rate, channels: probe.channels });
    expect(Math.abs(facts!.durationSec! - probe.duration)).toBeLessThanOrEqual(within);
  });

  it.each(['stereo48.wav', 'mono44.wav', 'surround.wav', 'deep.flac', 'vorbis.ogg'])(
    '%s: rate, channels and length as soxi reads them',
    (name) => {
      const facts = readContainerFacts(new Uint8Array(readFileSync(join(dir, name))))!;
      const soxi = (flag: string) => Number(run('soxi', [flag, name]).trim());
      expect([facts.sampleRate, facts.channels]).toEqual([soxi('-r'), soxi('-c')]);
      expect(facts.durationSec).toBeCloseTo(soxi('-D'), 6);
    },
  );

  it('measures a WAV written to a pipe by the samples it holds, not by its placeholder size', () => {
    // sox cannot go back to write the size into a pipe and leaves a placeholder of 2 GB there
    // (ffprobe then reports 33554 s, soxi 0 s); the 1.25 s it was asked for are in the file.
    const piped = execFileSync(
      'sox',
      ['-n', '-r', '16000', '-c', '1', '-t', 'wav', '-', 'synth', '1.25', 'sine', '440'],
      {
        stdio: ['ignore', 'pipe', 'ignore'],
      },
    );
    const facts = readContainerFacts(new Uint8Array(piped));
    expect(facts).toMatchObject({ format: 'wav', sampleRate: 16000, channels: 1 });
    expect(facts!.durationSec).toBeCloseTo(1.25, 6);
  });

  it('says nothing it cannot read, and survives a header cut short', () => {
    expect(readContainerFacts(new TextEncoder().encode('this is not audio at all'))).toBeNull();
    expect(readContainerFacts(new Uint8Array(0))).toBeNull();
    for (const name of ['stereo48.wav', 'deep.flac', 'music.m4a', 'voice.weba', 'vorbis.ogg']) {
      const bytes = new Uint8Array(readFileSync(join(dir, name)));
      for (const cut of [4, 12, 40, 100]) {
        expect(() => readContainerFacts(bytes.subarray(0, cut))).not.toThrow();
      }
    }
  });
});
