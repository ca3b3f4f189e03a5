import { afterEach, describe, expect, it, vi } from 'vitest';
import { acquireAudioContext, audioContextUsers } from './audioContext';
import {
  analyseTrack,
  BUCKET_COUNT,
  compareTracks,
  peaksOf,
  trackPeaks,
  type DecodedTrack,
} from './audioPeaks';
import { drawWaveform, SPECTRAL_BAND, spectralAlpha, type WaveformContext } from './drawWaveform';
import { compareFrames, frameArea } from './frameCompare';
import {
  bucketLine,
  durationDigits,
  formatTime,
  mismatchNotice,
  NO_WEB_AUDIO,
  PLAY_FAILED,
  PLAY_INTERRUPTED,
  PLAY_NOT_ALLOWED,
  playFailureText,
  trackLine,
} from './mediaTexts';
import { knownDuration, LOAD_RETRIES, SyncedPair } from './syncedPlayback';

const RATE = 8000;
/** A decoded track from its channels' samples. */
const track = (channels: Float32Array[], sampleRate = RATE): DecodedTrack => ({
  duration: channels[0]!.length / sampleRate,
  sampleRate,
  numberOfChannels: channels.length,
  length: channels[0]!.length,
  getChannelData: (c) => channels[c]!,
});
/** A tone whose loudness swells and fades, so buckets differ along the track. */
const tone = (seconds: number, silenceFirst = 0) => {
  const samples = new Float32Array(Math.round((seconds + silenceFirst) * RATE));
  const offset = Math.round(silenceFirst * RATE);
  for (let s = 0; s + offset < samples.length; s++) {
    const t = s / RATE;
    samples[s + offset] =
      Math.sin(2 * Math.PI * 440 * t) * (0.2 + 0.7 * Math.abs(Math.sin(t * 1.3)));
  }
  return samples;
};

describe('audio peaks', () => {
  it('takes the largest absolute channel mean per bucket, capped at 1, empty buckets 0', () => {
    const left = new Float32Array([0.5, -0.9, 2, 0]);
    const right = new Float32Array([0.5, -0.1, 2, 0]);
    // One sample per bucket; with two samples in four buckets, every other bucket is empty.
    expect(Array.from(trackPeaks([left, right], 4, 4))).toEqual([0.5, 0.5, 1, 0]);
    expect(Array.from(trackPeaks([new Float32Array([0.25, -0.5])], 2, 4))).toEqual([
      0, 0.25, 0, 0.5,
    ]);
  });

  it('gives 0 changed buckets for the same track, and mono against stereo of one signal', () => {
    const mono = tone(3);
    const same = compareTracks(peaksOf(track([mono])), peaksOf(track([mono.slice()])));
    expect(same.stats).toEqual({ bucketCount: 2048, changedBuckets: 0, meanDelta: 0, maxDelta: 0 });
    expect(bucketLine(same)).toBe('差分バケット: 0 / 2048（平均 0.0% · 最大 0.0%）');

    const stereo = peaksOf(track([mono, mono.slice()]));
    const monoPeaks = peaksOf(track([mono]));
    expect(compareTracks(monoPeaks, stereo).stats.changedBuckets).toBe(0);
    expect(mismatchNotice(monoPeaks.summary, stereo.summary)).toBe(
      '左右でチャンネル数が異なります。波形の差分は参考値としてご利用ください。',
    );
    // Without a header the rate is unknown, and an unknown rate is not a difference.
    expect(monoPeaks.summary.sampleRate).toBeNull();
    expect(
      mismatchNotice(
        { ...monoPeaks.summary, sampleRate: 48000 },
        { ...stereo.summary, sampleRate: 44100 },
      ),
    ).toBe(
      '左右でサンプルレートとチャンネル数が異なります。波形の差分は参考値としてご利用ください。',
    );
    expect(mismatchNotice(monoPeaks.summary, monoPeaks.summary)).toBeNull();
  });

  it('shifts most buckets when one second of silence is prepended', () => {
    const plain = peaksOf(track([tone(6)]));
    const late = peaksOf(track([tone(6, 1)]));
    const { changedBuckets } = compareTracks(plain, late).stats;
    expect(changedBuckets).toBeGreaterThan(BUCKET_COUNT / 2);
  });

  it('writes the track line and times', () => {
    expect(trackLine({ durationSec: 3725.4, sampleRate: 44100, channels: 2, numSamples: 1 })).toBe(
      '1:02:05 · 44.1 kHz · 2ch',
    );
    expect([
      formatTime(59.9),
      formatTime(600),
      formatTime(-1),
      formatTime(NaN),
      formatTime(Infinity),
    ]).toEqual(['00:59', '10:00', '--:--', '--:--', '--:--']);
    expect(trackLine({ durationSec: 2, sampleRate: null, channels: 1, numSamples: 1 })).toBe(
      '00:02 · サンプルレート不明 · 1ch',
    );
  });

  it('shows tenths when two durations differ by less than a second', () => {
    // Tenths where they tell the two apart; hundredths where even the tenths agree.
    const cases: [number, number, string, string][] = [
      [2.0, 2.5, '00:02.0', '00:02.5'],
      [2.96, 3.04, '00:02.96', '00:03.04'],
      [2.01, 2.04, '00:02.01', '00:02.04'],
      [2.0, 3.0, '00:02', '00:03'],
      [8, 8, '00:08', '00:08'],
      [3599.96, 3600.2, '1:00:00.0', '1:00:00.2'],
      [59.97, 60.5, '01:00.0', '01:00.5'],
    ];
    for (const [a, b, shownA, shownB] of cases) {
      const digits = durationDigits(a, b);
      expect([formatTime(a, digits), formatTime(b, digits)], `${a} / ${b}`).toEqual([
        shownA,
        shownB,
      ]);
    }
    expect(durationDigits(2, NaN)).toBe(0);
    expect(formatTime(Infinity, 1)).toBe('--:--');
  });
});

describe('the waveform drawing', () => {
  /** A context that records its rectangles (with their fill), strokes and texts. */
  function recorder() {
    const calls: string[] = [];
    const context = {
      clearRect: () => calls.push('clear'),
      fillRect: (x: number, y: number, w: number, h: number) =>
        calls.push(`band ${x} ${y} ${w} ${h} ${context.fillStyle}`),
      beginPath: () => undefined,
      moveTo: () => undefined,
      lineTo: () => undefined,
      stroke: () => calls.push(`stroke ${context.strokeStyle}`),
      fillText: (text: string, x: number, y: number) => calls.push(`text ${text} ${x} ${y}`),
      setTransform: () => undefined,
      fillStyle: '',
      strokeStyle: '',
      lineWidth: 0,
      font: '',
      textAlign: 'left',
      textBaseline: 'alphabetic',
    } as unknown as WaveformContext & { strokeStyle: string; fillStyle: string };
    return { calls, context };
  }

  it('marks changed buckets, draws both tracks and the legend in the corner', () => {
    const { calls, context } = recorder();
    const left = peaksOf(track([tone(2)]));
    const quiet = { ...left, peaks: left.peaks.map((p, i) => (i === 1 ? 0 : p)) };
    drawWaveform(context, 2048, 220, compareTracks(left, quiet));
    expect(calls.filter((c) => c.startsWith('band'))).toEqual([
      'band 1 0 1 220 rgba(227, 179, 65, 0.15)',
    ]);
    expect(calls.filter((c) => c.startsWith('stroke'))).toEqual([
      'stroke rgba(255, 255, 255, 0.08)',
      'stroke rgba(248, 81, 73, 0.7)',
      'stroke rgba(46, 160, 67, 0.7)',
    ]);
    expect(calls.at(-1)).toMatch(/^text Δmean 0\.0% \/ max \d+\.\d% 2040 6$/u);
    expect(context.font).toBe('11px monospace');
  });

  it('draws the spectral difference as a band of its own below the waveforms', () => {
    const { calls, context } = recorder();
    const left = analyseTrack(track([tone(2)]));
    const comparison = compareTracks(left, left);
    const spectral = comparison.spectral!;
    spectral.delta[3] = 1;
    spectral.delta[4] = 0.1;
    drawWaveform(context, 2048, 220, comparison);
    const top = 220 - SPECTRAL_BAND.height;
    expect(calls.filter((c) => c.startsWith('band'))).toEqual([
      `band 0 ${top} 2048 ${SPECTRAL_BAND.height} rgba(255, 255, 255, 0.04)`,
      `band 3 ${top} 1 ${SPECTRAL_BAND.height} rgba(163, 113, 247, 0.950)`,
      `band 4 ${top} 1 ${SPECTRAL_BAND.height} rgba(163, 113, 247, 0.060)`,
    ]);
    expect(calls).toContain(`text スペクトル 4 ${top + SPECTRAL_BAND.height / 2}`);
    expect(spectralAlpha(0)).toBe(0);
  });
});

describe('frame comparison', () => {
  it('counts pixels whose largest channel difference exceeds a tenth of the range', () => {
    const a = new Uint8ClampedArray([0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 255, 0, 0, 0, 255]);
    const b = new Uint8ClampedArray([26, 0, 0, 255, 25, 0, 0, 255, 9, 9, 9, 200, 0, 0, 0, 255]);
    expect(compareFrames(a, b, 2, 2)).toEqual({ diffRatio: 0.5, width: 2, height: 2 });
    expect(compareFrames(new Uint8Array(0), new Uint8Array(0), 0, 720).diffRatio).toBe(0);
    expect(frameArea({ width: 1920, height: 1080 }, { width: 1280, height: 720 })).toEqual({
      width: 1280,
      height: 720,
    });
  });
});

describe('the shared audio context', () => {
  it('is made once, shared, and closed when the last user lets go', () => {
    const made: { closed: boolean }[] = [];
    const scope = globalThis as { AudioContext?: unknown };
    scope.AudioContext = class {
      closed = false;
      constructor() {
        made.push(this);
      }
      close() {
        this.closed = true;
        return Promise.resolve();
      }
    };
    try {
      const a = acquireAudioContext();
      const b = acquireAudioContext();
      expect(a.context).toBe(b.context);
      expect(audioContextUsers()).toBe(2);
      a.release();
      a.release();
      expect(made[0]!.closed).toBe(false);
      b.release();
      expect(made[0]!.closed).toBe(true);
      acquireAudioContext().release();
      expect(made).toHaveLength(2);
    } finally {
      delete scope.AudioContext;
    }
    expect(() => acquireAudioContext()).toThrow(NO_WEB_AUDIO);
  });
});

describe('the facts of a pair of media elements', () => {
  /** Just enough of a media element: its readiness, length, failure and events. */
  class FakeMedia extends EventTarget {
    readyState = 0;
    duration = NaN;
    error: { code: number } | null = null;
    currentTime = 0;
    seekable = { length: 0, end: (_: number) => 0 };
    seekableAsked = 0;
    constructor() {
      super();
      const ranges = this.seekable;
      Object.defineProperty(this, 'seekable', {
        get: () => {
          this.seekableAsked++;
          return ranges;
        },
      });
    }
    pause() {}
    load() {}
    loaded(duration: number) {
      this.readyState = 4;
      this.duration = duration;
    }
  }
  const asElement = (fake: FakeMedia) => fake as unknown as HTMLMediaElement;

  it('reads what an element learnt before it was attached, and after', () => {
    const pair = new SyncedPair(true);
    const left = new FakeMedia();
    const right = new FakeMedia();
    // Loaded before the view was committed: its events went unheard.
    left.loaded(3.008);
    pair.attachLeft(asElement(left));
    pair.attachRight(asElement(right));
    expect(pair.getSnapshot().durations).toEqual({ left: 3.008, right: 0 });
    // Nothing asked of an element that has not read its metadata yet.
    expect(right.seekableAsked).toBe(0);
    right.loaded(4);
    right.dispatchEvent(new Event('loadedmetadata'));
    expect(pair.getSnapshot().durations).toEqual({ left: 3.008, right: 4 });
    // A failed load is tried again before it counts; the fake fails each time.
    right.error = { code: 4 };
    for (let tries = 0; tries <= LOAD_RETRIES; tries++) right.dispatchEvent(new Event('error'));
    expect(pair.getSnapshot().failed).toEqual({ left: false, right: true });
    pair.dispose();
    expect(pair.getSnapshot().durations).toEqual({ left: 0, right: 0 });
  });

  it('takes the seekable end of an element whose duration is unbounded', () => {
    const element = new FakeMedia();
    element.loaded(Infinity);
    expect(knownDuration(asElement(element))).toBe(0);
    const ranges = { length: 1, end: () => 7.5 };
    Object.defineProperty(element, 'seekable', { get: () => ranges });
    expect(knownDuration(asElement(element))).toBe(7.5);
  });
});

describe('seeking and starting a pair of media elements', () => {
  /** An element that takes a time only once it has its metadata, and counts its loads. */
  class LoadingMedia extends EventTarget {
    readyState = 0;
    duration = NaN;
    error: { code: number } | null = null;
    currentTime = 0;
    seeks: number[] = [];
    loads = 0;
    paused = true;
    constructor() {
      super();
      let time = 0;
      Object.defineProperty(this, 'currentTime', {
        get: () => time,
        set: (value: number) => {
          this.seeks.push(value);
          time = value;
        },
      });
    }
    metadata(duration: number) {
      this.readyState = 1;
      this.duration = duration;
      this.dispatchEvent(new Event('loadedmetadata'));
    }
    load() {
      this.loads++;
      this.error = null;
      this.readyState = 0;
    }
    play() {
      this.paused = false;
      return Promise.resolve();
    }
    pause() {
      this.paused = true;
    }
  }
  const asElement = (fake: LoadingMedia) => fake as unknown as HTMLMediaElement;
  afterEach(() => vi.unstubAllGlobals());

  it('asks no time of an element before its metadata, and gives it the time once it has it', () => {
    const pair = new SyncedPair(false);
    const left = new LoadingMedia();
    const right = new LoadingMedia();
    left.metadata(8);
    pair.attachLeft(asElement(left));
    pair.attachRight(asElement(right));
    pair.seek(4);
    expect([left.seeks, right.seeks]).toEqual([[4], []]);
    right.metadata(3);
    // At most its own end.
    expect(right.seeks).toEqual([3]);
    pair.seek(1);
    expect([left.seeks, right.seeks]).toEqual([
      [4, 1],
      [3, 1],
    ]);
    pair.dispose();
  });

  it('loads a failed element again, by itself and when playback is asked, from the time the pair is at', async () => {
    const pair = new SyncedPair(true);
    const left = new LoadingMedia();
    const right = new LoadingMedia();
    left.metadata(8);
    pair.attachLeft(asElement(left));
    pair.attachRight(asElement(right));
    pair.seek(2);
    for (let tries = 0; tries <= LOAD_RETRIES; tries++) {
      right.error = { code: 4 };
      right.dispatchEvent(new Event('error'));
    }
    expect(right.loads).toBe(LOAD_RETRIES);
    expect(pair.getSnapshot().failed.right).toBe(true);
    // The playhead's frames.
    vi.stubGlobal('requestAnimationFrame', () => 1);
    vi.stubGlobal('cancelAnimationFrame', () => undefined);
    await pair.play();
    expect([left.loads, right.loads]).toEqual([0, LOAD_RETRIES + 1]);
    expect(pair.getSnapshot().playing).toBe(true);
    right.metadata(8);
    expect(right.seeks).toEqual([2]);
    pair.dispose();
  });

  it.each([
    ['NotAllowedError', PLAY_NOT_ALLOWED],
    ['AbortError', PLAY_INTERRUPTED],
    ['NotSupportedError', PLAY_FAILED],
  ])('says a start refused with %s as such', (name, text) => {
    expect(playFailureText(new DOMException('refused', name))).toBe(text);
  });
});
