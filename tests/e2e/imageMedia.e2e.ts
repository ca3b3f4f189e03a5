import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { runProgramForFile, type Session } from './webdriver';
import { clickButton, dropFiles, freshIntake, textOf, waitForText } from './workspacePage';

const app = runProgramForFile();
const dir = mkdtempSync(join(tmpdir(), 'kelvorin-e2e-media-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const bytesOf = (name: string) => [...readFileSync(join(dir, name))];

/** The PNG pair of the image tests, made once for whichever test runs first. */
function makePngs(): void {
  if (existsSync(join(dir, 'after.png'))) return;
  // A blue picture with a red square moved and one semi-transparent pixel, made by PIL.
  execFileSync(
    '/usr/bin/python3',
    [
      '-c',
      `from PIL import Image, ImageDraw
a = Image.new('RGBA', (200, 120), (40, 90, 200, 255))
ImageDraw.Draw(a).rectangle((20, 20, 59, 59), fill=(220, 40, 40, 255))
a.putpixel((150, 100), (200, 100, 50, 77))
b = a.copy()
ImageDraw.Draw(b).rectangle((20, 20, 59, 59), fill=(40, 90, 200, 255))
ImageDraw.Draw(b).rectangle((30, 20, 69, 59), fill=(220, 40, 40, 255))
a.save('before.png'); b.save('after.png')`,
    ],
    { cwd: dir },
  );
}

/** The WAV pair of the audio tests, made once for whichever test runs first. */
function makeWavs(): void {
  if (existsSync(join(dir, 'stereo.wav'))) return;
  // The same tone as mono and as stereo, made by sox: no changed buckets, one notice.
  execFileSync(
    'sox',
    ['-n', '-r', '44100', '-c', '1', 'mono.wav', 'synth', '8', 'sine', '440', 'tremolo', '2', '90'],
    { cwd: dir },
  );
  execFileSync('sox', ['mono.wav', '-c', '2', 'stereo.wav'], { cwd: dir });
}

async function compareFiles(session: Session, left: string, right: string): Promise<void> {
  await freshIntake(session);
  await dropFiles(session, 0, [{ name: left, bytes: bytesOf(left) }]);
  await dropFiles(session, 1, [{ name: right, bytes: bytesOf(right) }]);
  await waitForText(session, '.intake-status', '比較できます');
  await clickButton(session, '比較する');
}

async function backToIntake(session: Session): Promise<void> {
  await session.execute('document.querySelector(".back-control")?.click()');
  for (const side of [0, 1]) {
    await session.execute(
      `const slot = document.querySelectorAll('.input-slot')[arguments[0]];
       [...slot.querySelectorAll('button')].find((b) => /クリア|削除|取り消/u.test(b.textContent + (b.title ?? '') + (b.getAttribute('aria-label') ?? '')))?.click();`,
      [side],
    );
  }
}

describe('images and audio in the program window', () => {
  it('compares two PNG files pixel by pixel and shows every mode', async () => {
    makePngs();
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
    await backToIntake(session);
  });

  it('compares two JPEG files through the engine decoder', async () => {
    makePngs();
    execFileSync(
      '/usr/bin/python3',
      [
        '-c',
        `from PIL import Image
for name in ('before', 'after'):
    Image.open(name + '.png').convert('RGB').save(name + '.jpg', quality=95)`,
      ],
      { cwd: dir },
    );
    await compareFiles(app.session, 'before.jpg', 'after.jpg');
    await waitForText(app.session, '.image-statistics', '200×120px • ');
    expect(await textOf(app.session, '.image-statistics')).toMatch(/% 差分 \([\d,]+ px\)$/u);
    await backToIntake(app.session);
  });

  it('decodes two WAV files, draws their waveforms and plays them together', async () => {
    makeWavs();
    const { session } = app;
    await compareFiles(session, 'mono.wav', 'stereo.wav');
    await waitForText(session, '.audio-buckets', '差分バケット: 0 / 2048（平均 0.0% · 最大 0.0%）');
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
    expect(
      await session.execute<number[]>(
        'return [...document.querySelectorAll("audio")].map((a) => Math.round(a.currentTime * 10) / 10)',
      ),
    ).toEqual([4, 4]);
    // A real click: the engine lets media play only on the user's gesture.
    await session.click('.media-play');
    await waitForText(session, '.media-play', '停止');
    await session.waitFor(() =>
      session.execute<boolean>(
        'return [...document.querySelectorAll("audio")].every((a) => a.currentTime > 4.3)',
      ),
    );
    await app.screenshot('audio.png');
    await session.click('.media-play');
    await waitForText(session, '.media-play', '同期再生');
    await backToIntake(session);
  });

  it('says so when a file cannot be decoded', async () => {
    makeWavs();
    writeFileSync(join(dir, 'noise.mp3'), Buffer.from('this is not audio at all'.repeat(40)));
    await compareFiles(app.session, 'mono.wav', 'noise.mp3');
    await waitForText(app.session, '.media-message', '音声のデコードに失敗しました');
  });
});
