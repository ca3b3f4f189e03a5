// Images and audio in the real program window.
// - Two 4000 × 4000 PNG files (made by PIL, 1 % of pixels changed): from both files dropped to
//   the statistics line, beside ImageMagick's `compare -metric AE -fuzz 10%` on the same files,
//   counting alone and writing the difference image (the window shows both at once).
// - Two 18-minute 44.1 kHz stereo WAV files (the largest the intake takes, 200 MB): from both
//   dropped to the bucket line, with the decoding, the peaks and the spectra apart (the spectral
//   comparison's goal: at most 1 s added for the pair); and a one-hour pair
//   (635 MB each, above the intake's limit) decoded in the window by the same audio facility,
//   its peaks computed by the same function here, beside sox reading the same files.
// Run under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/imageMedia.bench.ts
// (KV_IMAGES_ONLY=1 runs the image part alone, KV_AUDIO_ONLY=1 the 18-minute pair alone.)
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { BUCKET_COUNT, compareTracks, trackPeaks } from '../../view/documents/media/audioPeaks';
import { compareSpectra, trackSpectra } from '../../view/documents/media/audioSpectrum';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { freshIntake } from '../../tests/e2e/workspacePage';
import { SMOKE, sized, skipped } from '../benchSize';

/** The images' side in pixels, and the long audio's length (an hour). */
const SIDE = sized(4000, 40);
const HOUR_S = SMOKE ? 6 : 3600;

const onPath = (command: string) =>
  (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));

const s = (ms: number) => `${(ms / 1000).toFixed(2)} s`;

function timed(command: string, args: string[], cwd: string): { ms: number; stderr: string } {
  const start = performance.now();
  const run = spawnSync(command, args, { cwd, encoding: 'utf8' });
  return { ms: performance.now() - start, stderr: run.stderr };
}

/** Hands a file to the page in pieces (WebDriver carries JSON), kept as window.__kvFiles[name]. */
async function sendFile(session: Session, path: string, name: string): Promise<void> {
  const bytes = readFileSync(path);
  const piece = 8 * 1024 * 1024;
  await session.execute('window.__kvParts = [];');
  for (let at = 0; at < bytes.length; at += piece) {
    await session.execute(
      `const b = atob(arguments[0]); const u = new Uint8Array(b.length);
       for (let i = 0; i < b.length; i++) u[i] = b.charCodeAt(i);
       window.__kvParts.push(u);`,
      [bytes.subarray(at, at + piece).toString('base64')],
    );
  }
  await session.execute(
    `window.__kvFiles = window.__kvFiles || {};
     window.__kvFiles[arguments[0]] = new File(window.__kvParts, arguments[0]);
     window.__kvParts = [];`,
    [name],
  );
}

/** Drops a file sent before; resolves with the milliseconds until its slot has read it. */
function drop(session: Session, slot: number, name: string): Promise<number> {
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const slot = document.querySelectorAll('.input-slot')[arguments[0]];
     const transfer = new DataTransfer();
     transfer.items.add(window.__kvFiles[arguments[1]]);
     const start = performance.now();
     slot.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
     const check = () => {
       if (slot.textContent.includes(arguments[1]) && !slot.textContent.includes('読み込み中')) done(performance.now() - start);
       else if (performance.now() - start > 120000) done(-1);
       else setTimeout(check, 5);
     };
     check();`,
    [slot, name],
  );
}

/** Clicks "比較する" and resolves with the milliseconds until the selector has text. */
function compareUntil(session: Session, selector: string, timeoutMs = 300000): Promise<number> {
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const start = performance.now();
     window.__kvCompareStart = start;
     [...document.querySelectorAll('button')].find((b) => b.textContent.includes('比較する')).click();
     const check = () => {
       const text = document.querySelector(arguments[0])?.textContent ?? '';
       if (text !== '') done(performance.now() - start);
       else if (document.querySelector('[role=alert]')) done(-2);
       else if (performance.now() - start > ${timeoutMs}) done(-1);
       else setTimeout(check, 5);
     };
     check();`,
    [selector],
  );
}

/** Back to an empty intake, whatever the tab shows. */
const freshTab = (session: Session) => freshIntake(session);

async function images(session: Session, dir: string): Promise<void> {
  execFileSync(
    '/usr/bin/python3',
    [
      '-c',
      `from PIL import Image, ImageFilter
import random
random.seed(4000)
n = ${SIDE}
base = Image.merge('RGB', [Image.linear_gradient('L').resize((n, n)),
                           Image.radial_gradient('L').resize((n, n)),
                           Image.effect_noise((n, n), 24).filter(ImageFilter.GaussianBlur(1))])
base.save('before.png', compress_level=6)
pixels = base.load()
for _ in range(n * n // 100):
    pixels[random.randrange(n), random.randrange(n)] = (random.randrange(256), random.randrange(256), random.randrange(256))
base.save('after.png', compress_level=6)`,
    ],
    { cwd: dir },
  );
  const size = (name: string) => `${(statSync(join(dir, name)).size / 1048576).toFixed(1)} MB`;
  const compareArgs = ['-metric', 'AE', '-fuzz', '10%', 'before.png', 'after.png'];
  const reference = timed('compare', [...compareArgs, 'null:'], dir);
  const oneThread = timed('compare', ['-limit', 'thread', '1', ...compareArgs, 'null:'], dir);
  // The window shows its count with the difference image, so its like is ImageMagick writing
  // one, as an 8-bit palette PNG as ours is (its own RGBA one takes several times longer).
  const withImage = timed('compare', [...compareArgs, 'PNG8:difference.png'], dir);

  await freshTab(session);
  await sendFile(session, join(dir, 'before.png'), 'before.png');
  await sendFile(session, join(dir, 'after.png'), 'after.png');
  const readLeft = await drop(session, 0, 'before.png');
  const readRight = await drop(session, 1, 'after.png');
  if (readLeft < 0 || readRight < 0) throw new Error('an image was not read within 120 s');
  await session.waitFor(() =>
    session.execute<boolean>(
      `return (document.querySelector('.intake-status')?.textContent ?? '').includes('比較できます')`,
    ),
  );
  const compare = await compareUntil(session, '.image-statistics');
  if (compare < 0) throw new Error(`the image comparison did not finish (${compare})`);
  const line = await session.execute<string>(
    'return document.querySelector(".image-statistics").textContent',
  );
  const ours = readLeft + readRight + compare;
  console.log(
    `images ${SIDE} × ${SIDE} (${size('before.png')} and ${size('after.png')} PNG, 1 % of pixels changed):`,
  );
  console.log(
    `  read: left ${s(readLeft)}, right ${s(readRight)}; compare to the statistics line ${s(compare)}`,
  );
  console.log(`  drop to statistics line: ${s(ours)} (goal under 4 s) — "${line}"`);
  console.log(
    `  ImageMagick compare -metric AE -fuzz 10%: ${s(reference.ms)} (${reference.stderr.trim()} px)`,
  );
  console.log(
    `  ImageMagick on one thread: ${s(oneThread.ms)}; writing the difference as a palette PNG: ${s(withImage.ms)}`,
  );
  console.log(
    `  ratio 比較する to the statistics line and difference image / ImageMagick writing its palette PNG: ${(compare / withImage.ms).toFixed(2)} (goal at most 0.5)`,
  );
  console.log(
    `  ratio / ImageMagick counting alone: ${(compare / reference.ms).toFixed(2)}; drop to statistics line / ImageMagick counting: ${(ours / reference.ms).toFixed(2)}`,
  );
}

async function audioInWindow(session: Session, dir: string): Promise<void> {
  const minutes = SMOKE ? 0.05 : 18;
  execFileSync(
    'sox',
    [
      '-n',
      '-r',
      '44100',
      '-c',
      '2',
      '-b',
      '16',
      'a.wav',
      'synth',
      `${minutes * 60}`,
      'sine',
      '220-880',
      'tremolo',
      '0.5',
      '80',
    ],
    { cwd: dir },
  );
  execFileSync('sox', ['a.wav', 'b.wav', 'vol', '0.8'], { cwd: dir });
  await freshTab(session);
  await sendFile(session, join(dir, 'a.wav'), 'a.wav');
  await sendFile(session, join(dir, 'b.wav'), 'b.wav');
  const readLeft = await drop(session, 0, 'a.wav');
  const readRight = await drop(session, 1, 'b.wav');
  await session.execute('performance.clearMeasures()');
  const compare = await compareUntil(session, '.audio-buckets');
  if (compare < 0) throw new Error(`the audio comparison did not finish (${compare})`);
  const measures = await session.execute<{ name: string; duration: number; startTime: number }[]>(
    `return performance.getEntriesByType('measure').filter((m) => m.name.startsWith('kelvorin:audio'))
       .map((m) => ({ name: m.name, duration: m.duration, startTime: m.startTime - window.__kvCompareStart }))`,
  );
  const mounted = Math.min(
    ...measures.filter((m) => m.name === 'kelvorin:audio-context').map((m) => m.startTime),
  );
  const firstDecode = Math.min(
    ...measures.filter((m) => m.name === 'kelvorin:audio-decode').map((m) => m.startTime),
  );
  const sum = (name: string) =>
    measures.filter((m) => m.name === name).reduce((n, m) => n + m.duration, 0);
  // Two PCM files are read side by side: from the first start to the last end.
  const span = (name: string) => {
    const of = measures.filter((m) => m.name === name);
    return (
      Math.max(...of.map((m) => m.startTime + m.duration)) - Math.min(...of.map((m) => m.startTime))
    );
  };
  const reference = timed('sox', ['a.wav', 'b.wav', '-n', 'stat'], dir);
  const line = await session.execute<string>(
    'return document.querySelector(".audio-buckets").textContent',
  );
  console.log(
    `audio ${minutes} min 44.1 kHz stereo WAV pair (${(statSync(join(dir, 'a.wav')).size / 1048576).toFixed(1)} MB each), in the window:`,
  );
  console.log(
    `  read (object URLs): ${s(readLeft + readRight)}; compare to the bucket line ${s(compare)} — "${line}"`,
  );
  console.log(
    `  decoding both ${s(span('kelvorin:audio-decode'))} (their own times added ${s(sum('kelvorin:audio-decode'))}, of it waiting for the file's bytes ${s(sum('kelvorin:audio-read'))}; a PCM file's peaks are taken as it is read), peaks of both apart ${s(sum('kelvorin:audio-peaks'))}`,
  );
  console.log(
    `  spectra of both ${s(sum('kelvorin:audio-spectra'))} (goal: at most 1 s added) — "${await session.execute<string>(
      'return document.querySelector(".audio-spectral")?.textContent ?? ""',
    )}"`,
  );
  console.log(
    `  from 比較する to the view ${s(mounted)}, to the first decoding ${s(firstDecode)}; audio context ${s(sum('kelvorin:audio-context'))}, comparing the two tracks' figures ${s(sum('kelvorin:audio-compare'))}`,
  );
  console.log(
    `  sox reading both (stat): ${s(reference.ms)}; ratio ${(compare / reference.ms).toFixed(2)}`,
  );
}

async function hourOfAudio(session: Session, dir: string): Promise<void> {
  // A one-hour stereo WAV is 635 MB, above the intake's 200 MB limit: the page builds it itself
  // and decodes it with the window's audio facility, which is the call the audio view makes.
  const decodeMs = await session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const rate = 44100, seconds = arguments[0], frames = rate * seconds;
     const bytes = new Uint8Array(44 + frames * 4);
     const v = new DataView(bytes.buffer);
     const text = (at, t) => { for (let i = 0; i < 4; i++) bytes[at + i] = t.charCodeAt(i); };
     text(0, 'RIFF'); v.setUint32(4, 36 + frames * 4, true); text(8, 'WAVE'); text(12, 'fmt ');
     v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 2, true);
     v.setUint32(24, rate, true); v.setUint32(28, rate * 4, true); v.setUint16(32, 4, true);
     v.setUint16(34, 16, true); text(36, 'data'); v.setUint32(40, frames * 4, true);
     const samples = new Int16Array(bytes.buffer, 44);
     for (let f = 0; f < frames; f++) {
       const x = Math.round(Math.sin(f * 0.0627) * 12000 * (1 + Math.sin(f / 441000)) / 2);
       samples[f * 2] = x; samples[f * 2 + 1] = x;
     }
     const context = new AudioContext();
     const start = performance.now();
     context.decodeAudioData(bytes.buffer).then(
       (buffer) => { const ms = performance.now() - start; context.close(); done(buffer.length === frames ? ms : -2); },
       () => done(-1));`,
    [HOUR_S],
  );
  const frames = 44100 * HOUR_S;
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let f = 0; f < frames; f++) {
    left[f] = Math.sin(f * 0.0627) * 0.3;
    right[f] = left[f]! * 0.9;
  }
  const start = performance.now();
  const peaksLeft = trackPeaks([left, right], frames, BUCKET_COUNT);
  const peaksRight = trackPeaks([right, left], frames, BUCKET_COUNT);
  const summary = { durationSec: HOUR_S, sampleRate: 44100, channels: 2, numSamples: frames };
  compareTracks({ peaks: peaksLeft, summary }, { peaks: peaksRight, summary });
  const peaksMs = performance.now() - start;
  const spectraStart = performance.now();
  compareSpectra(trackSpectra([left, right], frames), trackSpectra([right, left], frames));
  const spectraMs = performance.now() - spectraStart;
  execFileSync(
    'sox',
    [
      '-n',
      '-r',
      '44100',
      '-c',
      '2',
      '-b',
      '16',
      'hour.wav',
      'synth',
      String(HOUR_S),
      'sine',
      '440',
    ],
    { cwd: dir },
  );
  const reference = timed('sox', ['hour.wav', '-n', 'stat'], dir);
  console.log(
    `audio ${HOUR_S / 60} min 44.1 kHz stereo WAV (${((HOUR_S * 44100 * 4) / 1e6).toFixed(0)} MB; the intake refuses more than 200 MB):`,
  );
  console.log(
    `  decoding one file in the window: ${decodeMs < 0 ? 'failed' : s(decodeMs)}; peaks of a pair (same function, Node): ${s(peaksMs)}; spectra of a pair: ${s(spectraMs)}`,
  );
  console.log(
    `  sox reading one file (stat): ${s(reference.ms)}; decode ratio ${(decodeMs / reference.ms).toFixed(2)}`,
  );
}

async function main(): Promise<void> {
  if (!existsSync(PROGRAM) || !onPath('WebKitWebDriver') || !process.env.DISPLAY) {
    skipped('images and audio: skipped (program, WebKitWebDriver or display missing)');
    return;
  }
  if (!onPath('compare') || !onPath('sox')) {
    skipped('images and audio: skipped (ImageMagick compare or sox missing)');
    return;
  }
  const dir = mkdtempSync(join(tmpdir(), 'kelvorin-bench-media-'));
  const driver = await Driver.start();
  try {
    const session = await driver.open();
    await driver.request('POST', `/session/${session.id}/timeouts`, { script: 900000 });
    if (!process.env.KV_AUDIO_ONLY) await images(session, dir);
    if (!process.env.KV_IMAGES_ONLY) await audioInWindow(session, dir);
    if (!process.env.KV_IMAGES_ONLY && !process.env.KV_AUDIO_ONLY) await hourOfAudio(session, dir);
    await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
  } finally {
    await driver.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
