import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, dropFiles, freshIntake, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();
const dir = mkdtempSync(join(tmpdir(), 'kelvorin-e2e-video-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const bytesOf = (name: string) => [...readFileSync(join(dir, name))];
const run = (command: string, args: string[]) =>
  execFileSync(command, args, { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const ffmpeg = (...args: string[]) => run('ffmpeg', ['-v', 'error', '-y', ...args]);
const pattern = (seconds: number, size: string) => [
  '-f',
  'lavfi',
  '-i',
  `testsrc=d=${seconds}:s=${size}:r=25`,
];

// Test pictures made by ffmpeg: the same moving pattern, once with a white box over its top left
// quarter, as WebM (VP8) and as MP4 (H.264) at two sizes; and a sound pair made by sox.
const tone = (hz: number, seconds: number) => ['-f', 'lavfi', '-i', `sine=f=${hz}:d=${seconds}`];
ffmpeg(
  ...pattern(3, '320x240'),
  ...tone(440, 3),
  '-c:v',
  'libvpx',
  '-b:v',
  '1M',
  '-c:a',
  'libopus',
  'plain.webm',
);
ffmpeg(
  ...pattern(3, '320x240'),
  ...tone(660, 3),
  '-c:a',
  'libopus',
  '-vf',
  'drawbox=x=0:y=0:w=160:h=120:color=white:t=fill',
  '-c:v',
  'libvpx',
  '-b:v',
  '1M',
  'boxed.webm',
);
ffmpeg(...pattern(4.5, '320x240'), '-c:v', 'libx264', '-pix_fmt', 'yuv420p', 'small.mp4');
ffmpeg(...pattern(4, '640x480'), '-c:v', 'libx264', '-pix_fmt', 'yuv420p', 'large.mp4');
// Live-style recordings, written to a pipe: no duration in the header and no index of clusters;
// one pair of lengths, and one of the same pattern with and without the white box.
const BOX = ['-vf', 'drawbox=x=0:y=0:w=160:h=120:color=white:t=fill'];
for (const [name, seconds, filter] of [
  ['live-a.webm', 3.4, []],
  ['live-b.webm', 5.2, []],
  ['live-plain.webm', 3, []],
  ['live-boxed.webm', 3, BOX],
] as const) {
  const bytes = execFileSync(
    'ffmpeg',
    [
      '-v',
      'error',
      ...pattern(seconds, '320x240'),
      ...filter,
      '-c:v',
      'libvpx',
      '-b:v',
      '1M',
      '-f',
      'webm',
      'pipe:1',
    ],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  writeFileSync(join(dir, name), bytes);
}
run('sox', ['-n', '-r', '44100', '-c', '1', 'tone.wav', 'synth', '6', 'sine', '440']);
run('sox', ['-n', '-r', '44100', '-c', '1', 'other.wav', 'synth', '6', 'sine', '550']);

/** ffprobe's duration of the file and width × height of its video stream. */
function probe(name: string): { duration: number; area: string } {
  const facts = JSON.parse(
    run('ffprobe', [
      '-v',
      'error',
      '-select_streams',
      'v:0',
      '-show_entries',
      'stream=width,height:format=duration',
      '-of',
      'json',
      name,
    ]),
  ) as { streams: { width: number; height: number }[]; format: { duration: string } };
  const { width, height } = facts.streams[0]!;
  return { duration: Number(facts.format.duration), area: `${width}×${height}` };
}

/** Where ffprobe's last packet of the video ends: a live recording's header gives no duration. */
function lastPacketEnd(name: string): number {
  const lines = run('ffprobe', [
    '-v',
    'error',
    '-select_streams',
    'v:0',
    '-show_entries',
    'packet=pts_time,duration_time',
    '-of',
    'csv=p=0',
    name,
  ]).split('\n');
  return Math.max(
    ...lines
      .filter((l) => l.trim() !== '')
      .map((l) => Number(l.split(',')[0]) + Number(l.split(',')[1])),
  );
}

const mmss = (seconds: number) => `00:${String(Math.floor(seconds)).padStart(2, '0')}`;

async function compareFiles(session: Session, left: string, right: string): Promise<void> {
  await freshIntake(session);
  await dropFiles(session, 0, [{ name: left, bytes: bytesOf(left) }]);
  await dropFiles(session, 1, [{ name: right, bytes: bytesOf(right) }]);
  await waitForText(session, '.intake-status', '比較できます');
  await clickButton(session, '比較する');
}

/** The total the controls show once both videos know their length: the longer of the two. */
async function waitForTotal(session: Session, left: string, right: string): Promise<void> {
  const total = Math.max(probe(left).duration, probe(right).duration);
  await waitForText(session, '.media-time', `/ ${mmss(total)}`);
}

/** Compares the frame on screen; resolves with the lines of the result. */
async function compareFrame(session: Session): Promise<string[]> {
  await session.waitFor(() =>
    session.execute<boolean>('return !document.querySelector(".video-frame-compare").disabled'),
  );
  await session.click('.video-frame-compare');
  await session.waitFor(() =>
    session.execute<boolean>(
      'return !!document.querySelector(".video-frame-result, .media-message")',
    ),
  );
  expect(await textOf(session, '.media-message')).toBeNull();
  return session.execute<string[]>(
    'return [...document.querySelectorAll(".video-frame-result span")].map((s) => s.textContent)',
  );
}

/** Seeks both videos by the seek bar, as a person dragging it would. */
async function seekTo(session: Session, seconds: number): Promise<void> {
  await session.execute(
    `const bar = document.querySelector('.video-seek');
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
     setValue.call(bar, String(arguments[0]));
     bar.dispatchEvent(new Event('input', { bubbles: true }));`,
    [seconds],
  );
  await session.waitFor(() =>
    session.execute<boolean>(
      `return [...document.querySelectorAll('video')].every((v) => !v.seeking && Math.abs(v.currentTime - arguments[0]) < 0.05)`,
      [seconds],
    ),
  );
}

/** ffmpeg's picture of the file at `seconds`, as RGBA bytes. */
function ffmpegFrame(name: string, seconds: number): Buffer {
  return execFileSync(
    'ffmpeg',
    ['-v', 'error', '-i', name, '-ss', String(seconds), '-frames:v', '1'].concat([
      '-f',
      'rawvideo',
      '-pix_fmt',
      'rgba',
      'pipe:1',
    ]),
    { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 * 1024 * 1024 },
  );
}

/** An image file (PNG) as RGBA bytes, read by ffmpeg. */
function rgbaOf(png: Buffer): Buffer {
  writeFileSync(join(dir, 'shown.png'), png);
  return execFileSync(
    'ffmpeg',
    ['-v', 'error', '-i', 'shown.png', '-f', 'rawvideo', '-pix_fmt', 'rgba', 'pipe:1'],
    { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 * 1024 * 1024 },
  );
}

/** The mean difference per colour channel of two RGBA pictures of the same size. */
function meanDifference(a: Buffer, b: Buffer): number {
  expect(a.length).toBe(b.length);
  let sum = 0;
  let count = 0;
  for (let i = 0; i < a.length; i++) {
    if (i % 4 === 3) continue;
    sum += Math.abs(a[i]! - b[i]!);
    count++;
  }
  return sum / count;
}

/** The picture drawn over the pane's video, as a PNG; null while none is drawn. */
async function stillOf(session: Session, pane: number): Promise<Buffer | null> {
  const url = await session.execute<string | null>(
    `const still = document.querySelectorAll('.video-pane')[arguments[0]].querySelector('.video-pane__still');
     return still && !still.hidden ? still.toDataURL('image/png') : null;`,
    [pane],
  );
  return url === null ? null : Buffer.from(url.split(',')[1]!, 'base64');
}

async function playAudioTogether(session: Session): Promise<void> {
  await compareFiles(session, 'tone.wav', 'other.wav');
  await waitForText(session, '.audio-buckets', '差分バケット: ');
  await session.click('.media-play');
  await waitForText(session, '.media-play', '停止');
  await session.waitFor(() =>
    session.execute<boolean>(
      'return [...document.querySelectorAll("audio")].every((a) => a.currentTime > 0.5)',
    ),
  );
  await session.click('.media-play');
  await waitForText(session, '.media-play', '同期再生');
}

async function checkWebmPair(session: Session): Promise<void> {
  await compareFiles(session, 'plain.webm', 'boxed.webm');
  await waitForTotal(session, 'plain.webm', 'boxed.webm');
  await seekTo(session, 1.5);
  const [ratio, area, time] = await compareFrame(session);
  // The white box covers a quarter of the frame; the pattern under it is mostly not white.
  const share = Number(/フレーム差分率: ([\d.]+)%/u.exec(ratio!)![1]);
  expect(share).toBeGreaterThan(15);
  expect(share).toBeLessThanOrEqual(25.5);
  expect(area).toBe(`比較領域: ${probe('plain.webm').area}`);
  expect(time).toBe('時刻: 00:01');
}

describe('videos in the program window', () => {
  it('shows the length of two WebM files and compares the frame on screen', async () => {
    await checkWebmPair(app.session);
    await app.screenshot('video-webm.png');
  });

  it('compares a WebM pair just as well after two sound files were played together', async () => {
    // A fresh window, so that the video view is loaded on first use after the sound view: its
    // elements then start loading a moment before they are shown.
    await app.restart();
    const { session } = app;
    await playAudioTogether(session);
    await checkWebmPair(session);
    // And once more the other way round, in the same window.
    await playAudioTogether(session);
    await checkWebmPair(session);
  });

  it('reads the length of live recordings without an index from their frames', async () => {
    const { session } = app;
    await compareFiles(session, 'live-a.webm', 'live-b.webm');
    const longer = Math.max(lastPacketEnd('live-a.webm'), lastPacketEnd('live-b.webm'));
    expect(longer).toBeGreaterThan(5);
    await waitForText(session, '.media-time', `/ ${mmss(longer)}`);
    // The engine's player guesses such a file's length from what it has read (half a second
    // here); the frames say where it ends, and the seek bar reaches the longer one's end.
    expect(
      Number(await session.execute<string>('return document.querySelector(".video-seek").max')),
    ).toBeCloseTo(longer, 1);
    const [ratio] = await compareFrame(session);
    expect(ratio).toMatch(/フレーム差分率: /u);
  });

  it('shows and compares the frame at any time of live recordings, past what the player can seek', async () => {
    const { session } = app;
    await compareFiles(session, 'live-plain.webm', 'live-boxed.webm');
    await waitForText(session, '.media-time', `/ ${mmss(lastPacketEnd('live-plain.webm'))}`);
    // The player guessed about half a second from what it read; 2 s lies past it.
    const reach = await session.execute<number[]>(
      `return [...document.querySelectorAll('video')].map((v) => v.seekable.end(v.seekable.length - 1))`,
    );
    expect(Math.max(...reach)).toBeLessThan(1.5);
    await session.execute(
      `const bar = document.querySelector('.video-seek');
       const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
       setValue.call(bar, '2');
       bar.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    await waitForText(session, '.media-time', '00:02 /');
    await session.waitFor(
      async () => (await stillOf(session, 0)) !== null && (await stillOf(session, 1)) !== null,
    );
    // Each pane shows the picture ffmpeg gives for 2 s, not the one the player stopped at.
    for (const [pane, name] of [
      [0, 'live-plain.webm'],
      [1, 'live-boxed.webm'],
    ] as const) {
      const shown = rgbaOf((await stillOf(session, pane))!);
      expect(meanDifference(shown, ffmpegFrame(name, 2))).toBeLessThan(4);
      expect(meanDifference(shown, ffmpegFrame(name, 0.4))).toBeGreaterThan(8);
    }
    const [ratio, area, time] = await compareFrame(session);
    const share = Number(/フレーム差分率: ([\d.]+)%/u.exec(ratio!)![1]);
    expect(share).toBeGreaterThan(15);
    expect(share).toBeLessThanOrEqual(25.5);
    expect(area).toBe('比較領域: 320×240');
    expect(time).toBe('時刻: 00:02');
    await app.screenshot('video-live-seek.png');
    // Played again, the elements take over from the decoded pictures.
    await session.click('.media-play');
    await waitForText(session, '.media-play', '停止');
    await session.waitFor(async () => (await stillOf(session, 0)) === null);
    await session.click('.media-play');
    await waitForText(session, '.media-play', '同期再生');
  });

  it('compares two MP4 files of different sizes on the smaller area and plays them in sync', async () => {
    const { session } = app;
    await compareFiles(session, 'small.mp4', 'large.mp4');
    await waitForTotal(session, 'small.mp4', 'large.mp4');
    expect(await textOf(session, '.media-time')).toBe('00:00 / 00:04');
    const [ratio, area] = await compareFrame(session);
    expect(area).toBe(`比較領域: ${probe('small.mp4').area}`);
    // The same pattern, scaled: a few pixels differ at the edges of its shapes.
    expect(Number(/フレーム差分率: ([\d.]+)%/u.exec(ratio!)![1])).toBeLessThan(10);

    await session.click('.media-play');
    await waitForText(session, '.media-play', '停止');
    await session.waitFor(() =>
      session.execute<boolean>(
        'return [...document.querySelectorAll("video")].every((v) => v.currentTime > 1)',
      ),
    );
    await session.click('.media-play');
    await waitForText(session, '.media-play', '同期再生');
    const times = await session.execute<number[]>(
      'return [...document.querySelectorAll("video")].map((v) => v.currentTime)',
    );
    expect(Math.abs(times[0]! - times[1]!)).toBeLessThan(0.25);
    await app.screenshot('video-mp4.png');
  });
});
