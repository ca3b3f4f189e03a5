import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { matroskaDurationSec } from './matroskaDuration';
import { readContainerFacts } from './mediaHeader';

const dir = mkdtempSync(join(tmpdir(), 'kelvorin-matroska-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const run = (command: string, args: string[]) =>
  execFileSync(command, args, { cwd: dir, encoding: 'buffer', stdio: ['ignore', 'pipe', 'pipe'] });

/**
 * A WebM written by ffmpeg to a pipe, as a live recording is: it cannot go back, so the file has
 * neither a duration in its header nor an index of its clusters.
 */
function live(name: string, seconds: number, withSound: boolean): Uint8Array<ArrayBuffer> {
  const bytes = run('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    `testsrc=d=${seconds}:s=320x240:r=25`,
    ...(withSound ? ['-f', 'lavfi', '-i', `sine=f=440:d=${seconds}`, '-c:a', 'libopus'] : []),
    '-c:v',
    'libvpx',
    '-b:v',
    '2M',
    '-deadline',
    'realtime',
    '-cpu-used',
    '8',
    '-f',
    'webm',
    'pipe:1',
  ]);
  writeFileSync(join(dir, name), bytes);
  return Uint8Array.from(bytes);
}

/** ffprobe's format duration, and the end of its last packet (its start plus its length). */
function probe(name: string): { format: string; lastPacketEnd: number } {
  const text = (args: string[]) => run('ffprobe', ['-v', 'error', ...args, name]).toString();
  const ends = text(['-show_entries', 'packet=pts_time,duration_time', '-of', 'csv=p=0'])
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) =>
      line
        .split(',')
        .slice(0, 2)
        .map(Number)
        .reduce((a, b) => a + b, 0),
    );
  return {
    format: text(['-show_entries', 'format=duration', '-of', 'csv=p=0']).trim(),
    lastPacketEnd: Math.max(...ends),
  };
}

describe('the length of a WebM without a duration in its header', () => {
  it.each([
    // Small enough to be read whole from its first bytes.
    ['short.webm', 3, true],
    // Beyond the first bytes read: its last clusters are found in its tail.
    ['long.webm', 12, false],
    ['long-sound.webm', 12, true],
  ] as const)(
    '%s: the end of its last frame, as ffprobe lists its packets',
    async (name, seconds, sound) => {
      const bytes = live(name, seconds, sound);
      const reference = probe(name);
      // ffprobe finds no duration in the file either.
      expect(reference.format).toBe('N/A');
      const found = await matroskaDurationSec(new Blob([bytes]));
      expect(found).not.toBeNull();
      // Within one video frame (40 ms) of where ffprobe's last packet ends.
      expect(Math.abs(found! - reference.lastPacketEnd)).toBeLessThanOrEqual(0.04);
      const facts = readContainerFacts(bytes);
      if (sound)
        expect(Math.abs(facts!.durationSec! - reference.lastPacketEnd)).toBeLessThanOrEqual(0.04);
    },
    // Encoding the video takes a few seconds, and many more on a busy machine.
    120_000,
  );

  it('leaves a length the header gives to the element, and says nothing of other files', async () => {
    run('ffmpeg', [
      '-v',
      'error',
      '-f',
      'lavfi',
      '-i',
      'testsrc=d=2.5:s=160x120:r=25',
      '-c:v',
      'libvpx',
      'indexed.webm',
    ]);
    const bytes = readFileSync(join(dir, 'indexed.webm'));
    expect(Number(probe('indexed.webm').format)).toBeCloseTo(2.5, 1);
    expect(await matroskaDurationSec(new Blob([bytes]))).toBeNull();
    expect(await matroskaDurationSec(new Blob(['not a video']))).toBeNull();
    // A file cut short in its header.
    expect(await matroskaDurationSec(new Blob([bytes.subarray(0, 30)]))).toBeNull();
  });
});
