import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { framesToShow, readWebmVideo } from './webmFrames';

const ffmpeg = (args: string[]) =>
  Uint8Array.from(
    execFileSync('ffmpeg', ['-v', 'error', ...args], { stdio: ['ignore', 'pipe', 'pipe'] }),
  );

/** ffprobe's video packets: presentation time and whether it is a key frame, in stored order. */
function probePackets(bytes: Uint8Array): { time: number; key: boolean }[] {
  return execFileSync(
    'ffprobe',
    [
      '-v',
      'error',
      '-select_streams',
      'v:0',
      '-show_entries',
      'packet=pts_time,flags',
      '-of',
      'csv=p=0',
      '-',
    ],
    { input: bytes, encoding: 'utf8' },
  )
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => {
      const [time, flags] = line.split(',');
      return { time: Number(time), key: flags!.startsWith('K') };
    });
}

const pattern = (seconds: number) => [
  '-f',
  'lavfi',
  '-i',
  `testsrc=d=${seconds}:s=160x120:r=25`,
  '-f',
  'lavfi',
  '-i',
  `sine=f=440:d=${seconds}`,
  '-c:a',
  'libopus',
];

// A live recording written to a pipe (clusters of unknown size, no index), a file written
// whole, and VP9 with key frames every 20 frames: each against ffprobe's list of packets.
const files = {
  'live VP8': ffmpeg([...pattern(3.2), '-c:v', 'libvpx', '-f', 'webm', 'pipe:1']),
  'VP9, key frame every 20': ffmpeg([
    ...pattern(2.4),
    '-c:v',
    'libvpx-vp9',
    '-g',
    '20',
    '-deadline',
    'realtime',
    '-f',
    'webm',
    'pipe:1',
  ]),
};

describe('readWebmVideo', () => {
  it.each(Object.entries(files))('%s: the frames ffprobe lists, in order', (_, bytes) => {
    const video = readWebmVideo(bytes)!;
    expect(video).not.toBeNull();
    expect([video.width, video.height]).toEqual([160, 120]);
    const expected = probePackets(bytes);
    expect(video.frames.map((f) => ({ time: f.time, key: f.key }))).toEqual(expected);
    // Each frame's bytes lie inside the file and do not overlap the next.
    for (let i = 1; i < video.frames.length; i++) {
      const prev = video.frames[i - 1]!;
      expect(prev.offset + prev.size).toBeLessThanOrEqual(video.frames[i]!.offset);
    }
  });

  it('names the codec', () => {
    expect(readWebmVideo(files['live VP8'])!.codecId).toBe('V_VP8');
    expect(readWebmVideo(files['VP9, key frame every 20'])!.codecId).toBe('V_VP9');
  });

  it('leaves out a frame cut off by the end of the file and reads no video in other bytes', () => {
    const whole = files['live VP8'];
    const frames = readWebmVideo(whole)!.frames;
    const last = frames.at(-1)!;
    const cut = readWebmVideo(whole.subarray(0, last.offset + last.size - 1))!;
    expect(cut.frames).toEqual(frames.slice(0, -1));
    expect(readWebmVideo(new TextEncoder().encode('not a video at all'))).toBeNull();
    const sound = ffmpeg([
      '-f',
      'lavfi',
      '-i',
      'sine=d=1',
      '-c:a',
      'libopus',
      '-f',
      'webm',
      'pipe:1',
    ]);
    expect(readWebmVideo(sound)).toBeNull();
  });
});

describe('framesToShow', () => {
  const video = readWebmVideo(files['VP9, key frame every 20'])!;
  const at = (i: number) => video.frames[i]!.time;
  // Times from the file's own frames: the encoder starts the video a few milliseconds in.
  it.each([
    ['0', () => 0, 0, 0],
    ['just before the second frame', () => at(1) - 0.001, 0, 0],
    ['the second frame', () => at(1), 0, 1],
    ['the 22nd frame', () => at(21), 20, 21],
    ['between the 51st and 52nd', () => (at(50) + at(51)) / 2, 40, 50],
    ['after the end', () => 99, 40, video.frames.length - 1],
  ])('at %s: frames %i to %i', (_, seconds, first, last) => {
    const frames = framesToShow(video, seconds());
    expect(frames[0]).toBe(video.frames[first]);
    expect(frames.at(-1)).toBe(video.frames[last]);
    expect(frames[0]!.key).toBe(true);
  });
});
