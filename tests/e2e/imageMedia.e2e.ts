import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, dropFiles, freshIntake, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();
const dir = mkdtempSync(join(tmpdir(), 'kelvorin-e2e-media-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const bytesOf = (name: string) => [...readFileSync(join(dir, name))];
const run = (command: string, args: string[]) =>
  execFileSync(command, args, { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const sox = (...args: string[]) => run('sox', args);
const ffmpeg = (...args: string[]) => run('ffmpeg', ['-v', 'error', '-y', ...args]);

// Pictures made by PIL: a blue picture with a red square moved and one semi-transparent pixel,
// the same as JPEG, WebP and GIF, and each of those cut to its first third.
run('/usr/bin/python3', [
  '-c',
  `from PIL import Image, ImageDraw
a = Image.new('RGBA', (200, 120), (40, 90, 200, 255))
ImageDraw.Draw(a).rectangle((20, 20, 59, 59), fill=(220, 40, 40, 255))
a.putpixel((150, 100), (200, 100, 50, 77))
b = a.copy()
ImageDraw.Draw(b).rectangle((20, 20, 59, 59), fill=(40, 90, 200, 255))
ImageDraw.Draw(b).rectangle((30, 20, 69, 59), fill=(220, 40, 40, 255))
a.save('before.png'); b.save('after.png')
for name, image in (('before', a), ('after', b)):
    image.convert('RGB').save(name + '.jpg', quality=95)
    image.save(name + '.webp', quality=90)
    image.convert('RGB').save(name + '.gif')
for ext in ('png', 'jpg', 'webp', 'gif'):
    data = open('before.' + ext, 'rb').read()
    open('cut.' + ext, 'wb').write(data[: len(data) // 3])`,
]);

/** Whether PIL, loading the whole picture and refusing truncated ones, fails on the file. */
const pilRefuses = (name: string) =>
  spawnSync('/usr/bin/python3', [
    '-c',
    `import sys
from PIL import Image, ImageFile
ImageFile.LOAD_TRUNCATED_IMAGES = False
try:
    Image.open(sys.argv[1]).load()
except Exception:
    sys.exit(3)`,
    join(dir, name),
  ]).status !== 0;

// Sound made by sox: the same tone as mono and as stereo; clips of 2.0 s at 44.1 kHz and 2.5 s at
// 48 kHz; a 440 Hz and a 660 Hz tone of the same loudness; and the mono tone in other
// containers made by ffmpeg.
sox('-n', '-r', '44100', '-c', '1', 'mono.wav', 'synth', '8', 'sine', '440', 'tremolo', '2', '90');
sox('mono.wav', '-c', '2', 'stereo.wav');
sox('stereo.wav', '-b', '24', 'stereo24.wav');
sox('stereo.wav', '-e', 'floating-point', '-b', '32', 'stereo-float.wav');
sox(
  '-n',
  '-r',
  '44100',
  '-c',
  '1',
  'short.wav',
  'synth',
  '2.0',
  'sine',
  '440',
  'tremolo',
  '3',
  '60',
);
sox(
  '-n',
  '-r',
  '48000',
  '-c',
  '2',
  'long.wav',
  'synth',
  '2.5',
  'sine',
  '440',
  'tremolo',
  '3',
  '60',
);
sox('-n', '-r', '44100', '-c', '1', 'a440.wav', 'synth', '3', 'sine', '440', 'vol', '0.5');
sox('-n', '-r', '44100', '-c', '1', 'a660.wav', 'synth', '3', 'sine', '660', 'vol', '0.5');
sox('-n', '-r', '44100', '-c', '1', 'half660.wav', 'synth', '1.5', 'sine', '660', 'vol', '0.5');
sox('-n', '-r', '44100', '-c', '1', 'half440.wav', 'synth', '1.5', 'sine', '440', 'vol', '0.5');
sox('half440.wav', 'half660.wav', 'turn.wav');
sox('short.wav', '-r', '96000', '-c', '2', '-b', '24', 'short.flac');
sox('short.wav', '-r', '22050', 'short.ogg');
ffmpeg('-i', 'short.wav', '-ar', '32000', '-b:a', '96k', 'short.mp3');
ffmpeg('-i', 'short.wav', '-ar', '48000', '-ac', '2', '-c:a', 'aac', 'short.m4a');
ffmpeg('-i', 'short.wav', '-c:a', 'libopus', 'short.opus');

/** What ffprobe says of a sound file, as the track line shows it (rate in kHz, channels). */
function probedFacts(name: string): string {
  const probe = JSON.parse(
    run('ffprobe', [
      '-v',
      'error',
      '-select_streams',
      'a:0',
      '-show_entries',
      'stream=sample_rate,channels',
      '-of',
      'json',
      name,
    ]),
  ) as { streams: { sample_rate: string; channels: number }[] };
  const stream = probe.streams[0]!;
  return `${Number(stream.sample_rate) / 1000} kHz · ${stream.channels}ch`;
}

/** What the page's media elements are doing: said when a wait for them fails. */
const mediaStates = () =>
  app.session.execute<string>(
    `return JSON.stringify([...document.querySelectorAll('audio, video')].map((m) => ({
       readyState: m.readyState, networkState: m.networkState, error: m.error?.code ?? null,
       paused: m.paused, currentTime: m.currentTime })))
       + ' ' + [...document.querySelectorAll('.media-message')].map((m) => m.textContent).join(' | ');`,
  );

/** `wait`, whose failure also says `state()`. */
async function saying(wait: Promise<void>, state: () => Promise<string>): Promise<void> {
  try {
    await wait;
  } catch (error) {
    throw new Error(`${(error as Error).message}: ${await state().catch(() => '?')}`);
  }
}

async function compareFiles(session: Session, left: string, right: string): Promise<void> {
  await freshIntake(session);
  await dropFiles(session, 0, [{ name: left, bytes: bytesOf(left) }]);
  await dropFiles(session, 1, [{ name: right, bytes: bytesOf(right) }]);
  await waitForText(session, '.intake-status', '比較できます');
  await clickButton(session, '比較する');
}

describe('images in the program window', () => {
  it('compares two PNG files pixel by pixel and shows every mode', async () => {
    const { session } = app;
    await compareFiles(session, 'before.png', 'after.png');
    // The square moved by 10 px: two 10 × 40 strips changed, 800 of 24,000 pixels.
    await waitForText(session, '.image-statistics', '200×120px • 3.33% 差分 (800 px)');
    await app.screenshot('image-highlight.png');
    for (const [label, file] of [
      ['スライダー', 'image-slider.png'],
      ['ネガ合成', 'image-difference.png'],
      ['クロスフェード', 'image-onion.png'],
    ] as const) {
      await clickButton(session, label);
      await app.screenshot(file);
    }
    expect(
      await session.execute<string>(
        'return document.querySelector(".image-fade input").getAttribute("aria-label")',
      ),
    ).toBe('クロスフェードの不透明度（左: before.png ↔ 右: after.png）');
  });

  it.each(['jpg', 'webp', 'gif'])(
    'compares two %s files through the engine decoder',
    async (ext) => {
      await compareFiles(app.session, `before.${ext}`, `after.${ext}`);
      await waitForText(app.session, '.image-statistics', '200×120px • ');
      expect(await textOf(app.session, '.image-statistics')).toMatch(/% 差分 \([\d,]+ px\)$/u);
    },
  );

  it.each(['jpg', 'png', 'webp', 'gif'])(
    'refuses the first third of a %s file, as PIL does, instead of counting its pixels',
    async (ext) => {
      expect(pilRefuses(`cut.${ext}`)).toBe(true);
      if (ext === 'jpg') {
        expect(spawnSync('djpeg', [join(dir, 'cut.jpg')], { encoding: 'utf8' }).stderr).toContain(
          'Premature end of JPEG file',
        );
      }
      await compareFiles(app.session, `cut.${ext}`, `before.${ext}`);
      await waitForText(app.session, '.image-message[role=alert]', '画像の読み込みに失敗しました');
      expect(await textOf(app.session, '.image-statistics')).toBe('');
    },
  );
});

describe('sound in the program window', () => {
  it('decodes two WAV files, draws their waveforms and plays them together', async () => {
    // The same tone as mono and as stereo: no changed buckets of either kind, one notice.
    const { session } = app;
    await compareFiles(session, 'mono.wav', 'stereo.wav');
    await waitForText(session, '.audio-buckets', '差分バケット: 0 / 2048（平均 0.0% · 最大 0.0%）');
    expect(await textOf(session, '.audio-spectral')).toBe('スペクトル差分 0 / 2048');
    expect(await textOf(session, '.media-notice')).toBe(
      '左右でチャンネル数が異なります。波形の差分は参考値としてご利用ください。',
    );
    expect(await textOf(session, '.audio-track--left .audio-track__facts')).toBe(
      '00:08 · 44.1 kHz · 1ch',
    );
    expect(await textOf(session, '.audio-track--right .audio-track__facts')).toBe(
      '00:08 · 44.1 kHz · 2ch',
    );
    expect(await textOf(session, '.media-time')).toBe('00:00 / 00:08');

    // A click at the middle of the waveform seeks both tracks to half of the longer one.
    await session.execute(
      `const c = document.querySelector('.audio-waveform__canvas');
       const box = c.getBoundingClientRect();
       c.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: box.left + box.width / 2, clientY: box.top + 10 }));`,
    );
    // An element still reading its file takes the time once it has read its metadata.
    const times = () =>
      session.execute<number[]>(
        'return [...document.querySelectorAll("audio")].map((a) => Math.round(a.currentTime * 10) / 10)',
      );
    await saying(
      session.waitFor(async () => (await times()).join() === '4,4'),
      mediaStates,
    );
    // A real click: the engine lets media play only on the user's gesture.
    await session.click('.media-play');
    await waitForText(session, '.media-play', '停止');
    await saying(
      session.waitFor(() =>
        session.execute<boolean>(
          'return [...document.querySelectorAll("audio")].every((a) => a.currentTime > 4.3)',
        ),
      ),
      mediaStates,
    );
    await app.screenshot('audio.png');
    await session.click('.media-play');
    await waitForText(session, '.media-play', '同期再生');
  });

  it("shows each file's own rate and tells 2.0 s from 2.5 s", async () => {
    const { session } = app;
    const soxi = (flag: string, name: string) => run('soxi', [flag, name]).trim();
    expect([soxi('-r', 'short.wav'), soxi('-D', 'short.wav')]).toEqual(['44100', '2.000000']);
    expect([soxi('-r', 'long.wav'), soxi('-D', 'long.wav')]).toEqual(['48000', '2.500000']);
    await compareFiles(session, 'short.wav', 'long.wav');
    await waitForText(session, '.audio-buckets', '差分バケット: ');
    expect(await textOf(session, '.audio-track--left .audio-track__facts')).toBe(
      '00:02.0 · 44.1 kHz · 1ch',
    );
    expect(await textOf(session, '.audio-track--right .audio-track__facts')).toBe(
      '00:02.5 · 48 kHz · 2ch',
    );
    expect(await textOf(session, '.media-notice')).toBe(
      '左右でサンプルレートとチャンネル数が異なります。波形の差分は参考値としてご利用ください。',
    );
    expect(await textOf(session, '.media-time')).toBe('00:00.0 / 00:02.5');
  });

  it('counts a 440 Hz against a 660 Hz tone of the same loudness as a spectral difference', async () => {
    const { session } = app;
    await compareFiles(session, 'a440.wav', 'a660.wav');
    await waitForText(session, '.audio-spectral', 'スペクトル差分 2048 / 2048');
    // The peaks alone cannot tell them apart; the count beside them says so.
    expect(await textOf(session, '.audio-buckets')).toMatch(/^差分バケット: 0 \/ 2048/u);

    // The pitch turns to 660 Hz halfway: the second half of the band.
    await compareFiles(session, 'a440.wav', 'turn.wav');
    await waitForText(session, '.audio-spectral', 'スペクトル差分 ');
    const [, changed] = /スペクトル差分 (\d+) \/ 2048/u.exec(
      (await textOf(session, '.audio-spectral'))!,
    )!;
    expect(Math.abs(Number(changed) - 1024)).toBeLessThanOrEqual(8);
    await app.screenshot('audio-spectral.png');
  });

  it.each(['short.flac', 'short.ogg', 'short.mp3', 'short.m4a', 'short.opus'])(
    'reads %s as ffprobe does, beside the WAV it was made from',
    async (name) => {
      const { session } = app;
      await compareFiles(session, 'short.wav', name);
      await waitForText(session, '.audio-buckets', '差分バケット: ');
      const facts = await textOf(session, '.audio-track--right .audio-track__facts');
      expect(facts).toMatch(/^00:02(\.\d+)? · /u);
      expect(facts!.replace(/^[^·]+· /u, '')).toBe(probedFacts(name));
      // Made from the same samples: the lossy ones keep their spectra, so nothing counts. The
      // engine's MP3 decoder keeps the encoder's delay and padding, silence at both ends that
      // shifts every bucket a little and counts where it meets sound.
      if (!name.endsWith('.mp3')) {
        expect(await textOf(session, '.audio-spectral')).toBe('スペクトル差分 0 / 2048');
      }
    },
  );

  it.each(['stereo24.wav', 'stereo-float.wav'])(
    'finds %s the same as the 16-bit WAV it was made from',
    async (name) => {
      const { session } = app;
      await compareFiles(session, 'stereo.wav', name);
      await waitForText(
        session,
        '.audio-buckets',
        '差分バケット: 0 / 2048（平均 0.0% · 最大 0.0%）',
      );
      expect(await textOf(session, '.audio-spectral')).toBe('スペクトル差分 0 / 2048');
      expect(await textOf(session, '.audio-track--right .audio-track__facts')).toBe(
        await textOf(session, '.audio-track--left .audio-track__facts'),
      );
    },
  );

  it('says so when a file cannot be decoded', async () => {
    writeFileSync(join(dir, 'noise.mp3'), Buffer.from('this is not audio at all'.repeat(40)));
    await compareFiles(app.session, 'mono.wav', 'noise.mp3');
    await waitForText(app.session, '.media-message', '音声のデコードに失敗しました');
  });
});
