// Two audio files: decoded with the window's shared audio context and drawn as two coarse
// waveforms with a band of their spectral difference; played together through two media
// elements, seeking both to the same fraction. What each file is (rate, channels, length) is
// read from its own header, since the decoded samples are at the audio context's rate.

import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { blobOfUrl } from '../objectUrlFiles';
import { acquireAudioContext } from './audioContext';
import {
  channelsOf,
  compareTracks,
  summaryOf,
  trackPeaks,
  type AudioComparison,
  type DecodedTrack,
  type TrackPeaks,
} from './audioPeaks';
import { trackSpectra } from './audioSpectrum';
import { DEFAULT_WAVEFORM_SIZE, drawWaveform } from './drawWaveform';
import { readContainerFacts, type ContainerFacts } from './mediaHeader';
import { analysePcmWav, pcmFacts, pcmLayout, type PcmLayout } from './pcmWav';
import {
  AUDIO_DECODE_FAILED,
  AUDIO_DECODING,
  bucketLine,
  durationDigits,
  formatTime,
  mismatchNotice,
  NO_WEB_AUDIO,
  PLAY,
  playFailureText,
  spectralLine,
  STOP,
  trackLine,
} from './mediaTexts';
import { usePausedWhenInactive, useSyncedPair } from './syncedPlayback';
import './media.css';

export interface MediaPairProps {
  readonly leftUrl: string;
  readonly rightUrl: string;
  readonly leftName: string;
  readonly rightName: string;
  /** False while the tab is not on screen: playback pauses. */
  readonly active: boolean;
}

type Decoding =
  | { readonly status: 'decoding' }
  | { readonly status: 'failed'; readonly message: string }
  | { readonly status: 'done'; readonly comparison: AudioComparison };

/** Enough of a WAV file's start to hold its header chunks before the samples. */
const WAV_HEAD_BYTES = 64 * 1024;

interface OpenedTrack {
  readonly blob: Blob;
  /** The samples' layout when this file's PCM is read here, else null. */
  readonly pcm: PcmLayout | null;
}

async function openTrack(context: BaseAudioContext, url: string): Promise<OpenedTrack> {
  const blob = await blobOfUrl(url);
  const pcm = pcmLayout(
    new Uint8Array(await blob.slice(0, WAV_HEAD_BYTES).arrayBuffer()),
    blob.size,
  );
  return { blob, pcm: pcm !== null && pcm.sampleRate === context.sampleRate ? pcm : null };
}

async function decodeTrack(
  context: BaseAudioContext,
  { blob, pcm }: OpenedTrack,
  started: number,
): Promise<TrackPeaks> {
  if (pcm !== null) {
    // Taken slice by slice: the figures without the decoded track held whole.
    const { peaks, spectra } = await analysePcmWav(blob, pcm);
    performance.measure('kelvorin:audio-decode', { start: started, end: performance.now() });
    const track = {
      duration: pcm.frames / pcm.sampleRate,
      numberOfChannels: pcm.channels,
      length: pcm.frames,
    };
    return { peaks, spectra, summary: summaryOf(track, pcmFacts(pcm)) };
  }
  const bytes = await blob.arrayBuffer();
  // Before decoding, which takes the buffer over.
  const file: ContainerFacts | null = readContainerFacts(new Uint8Array(bytes));
  const decoded: DecodedTrack = await context.decodeAudioData(bytes);
  const peaksStart = performance.now();
  const channels = channelsOf(decoded);
  const peaks = trackPeaks(channels, decoded.length);
  const spectraStart = performance.now();
  const spectra = trackSpectra(channels, decoded.length);
  // Named measures, so a benchmark in the window can tell decoding from the peaks and spectra.
  performance.measure('kelvorin:audio-decode', { start: started, end: peaksStart });
  performance.measure('kelvorin:audio-peaks', { start: peaksStart, end: spectraStart });
  performance.measure('kelvorin:audio-spectra', { start: spectraStart, end: performance.now() });
  return { peaks, spectra, summary: summaryOf(decoded, file) };
}

/**
 * Both tracks' figures. Two PCM files are read side by side, since neither is ever held
 * decoded whole; any other file is decoded whole by the audio facility, so one after the
 * other: a decoded hour of stereo is over a gigabyte of samples.
 */
async function decodePair(
  context: BaseAudioContext,
  leftUrl: string,
  rightUrl: string,
): Promise<[TrackPeaks, TrackPeaks]> {
  const started = performance.now();
  const [left, right] = await Promise.all([
    openTrack(context, leftUrl),
    openTrack(context, rightUrl),
  ]);
  if (left.pcm !== null && right.pcm !== null) {
    return Promise.all([decodeTrack(context, left, started), decodeTrack(context, right, started)]);
  }
  const first = await decodeTrack(context, left, started);
  return [first, await decodeTrack(context, right, performance.now())];
}

function useAudioComparison(leftUrl: string, rightUrl: string): Decoding {
  const [state, setState] = useState<{ key: string; decoding: Decoding }>({
    key: '',
    decoding: { status: 'decoding' },
  });
  const key = `${leftUrl}\n${rightUrl}`;
  useEffect(() => {
    const contextStart = performance.now();
    let lease: ReturnType<typeof acquireAudioContext> | null = null;
    try {
      lease = acquireAudioContext();
    } catch {
      lease = null;
    }
    performance.measure('kelvorin:audio-context', { start: contextStart, end: performance.now() });
    let cancelled = false;
    (async () => {
      if (lease === null) throw new Error(NO_WEB_AUDIO);
      const [left, right] = await decodePair(lease.context, leftUrl, rightUrl);
      const compareStart = performance.now();
      const comparison = compareTracks(left, right);
      performance.measure('kelvorin:audio-compare', {
        start: compareStart,
        end: performance.now(),
      });
      return comparison;
    })().then(
      (comparison) => {
        if (!cancelled) setState({ key, decoding: { status: 'done', comparison } });
      },
      (error: unknown) => {
        const message =
          error instanceof Error && error.message === NO_WEB_AUDIO
            ? NO_WEB_AUDIO
            : AUDIO_DECODE_FAILED;
        if (!cancelled) setState({ key, decoding: { status: 'failed', message } });
      },
    );
    return () => {
      cancelled = true;
      lease?.release();
    };
  }, [key, leftUrl, rightUrl]);
  return state.key === key ? state.decoding : { status: 'decoding' };
}

function Waveform({
  comparison,
  progress,
  onSeek,
}: {
  comparison: AudioComparison;
  progress: number;
  onSeek: (fraction: number) => void;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const element = canvas.current;
    if (!element) return;
    const draw = () => {
      const box = element.getBoundingClientRect();
      const width = box.width || DEFAULT_WAVEFORM_SIZE.width;
      const height = box.height || DEFAULT_WAVEFORM_SIZE.height;
      const ratio = window.devicePixelRatio || 1;
      element.width = Math.round(width * ratio);
      element.height = Math.round(height * ratio);
      const context = element.getContext('2d');
      if (!context) return;
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      drawWaveform(context, width, height, comparison);
    };
    draw();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(draw);
    observer.observe(element);
    return () => observer.disconnect();
  }, [comparison]);
  const seek = (event: MouseEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    if (box.width > 0) onSeek(Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)));
  };
  return (
    <div className="audio-waveform">
      <canvas ref={canvas} className="audio-waveform__canvas" onClick={seek} aria-label="波形" />
      <div
        className="media-playhead"
        style={{ left: `${Math.min(100, Math.max(0, progress * 100))}%` }}
      />
    </div>
  );
}

export default function AudioComparisonView({
  leftUrl,
  rightUrl,
  leftName,
  rightName,
  active,
}: MediaPairProps) {
  const decoding = useAudioComparison(leftUrl, rightUrl);
  const comparison = decoding.status === 'done' ? decoding.comparison : null;
  const total = comparison
    ? Math.max(comparison.left.summary.durationSec, comparison.right.summary.durationSec)
    : 0;
  const [pair, clock] = useSyncedPair(false);
  usePausedWhenInactive(active, pair);
  const { attachLeft, attachRight } = pair;
  const [playError, setPlayError] = useState<string | null>(null);

  const toggle = () => {
    if (clock.playing) {
      pair.pause();
      return;
    }
    setPlayError(null);
    pair.play().catch((error: unknown) => setPlayError(playFailureText(error)));
  };

  const notice = comparison
    ? mismatchNotice(comparison.left.summary, comparison.right.summary)
    : null;
  const digits = comparison
    ? durationDigits(comparison.left.summary.durationSec, comparison.right.summary.durationSec)
    : 0;
  const spectral = comparison ? spectralLine(comparison) : null;
  const preload = decoding.status === 'decoding' ? 'none' : 'metadata';
  return (
    <div className="media-comparison audio-comparison">
      {/* Nothing while the files are decoded: the web engine sets up its player on the window's
          own thread, which held the decoding back by a second for a long pair. Then the header
          only until played, since the player reading both whole files would compete with any
          other reading for the same bytes. */}
      <audio ref={attachLeft} src={leftUrl} preload={preload} />
      <audio ref={attachRight} src={rightUrl} preload={preload} />
      <div className="audio-tracks">
        {[
          { name: leftName, side: 'left', track: comparison?.left },
          { name: rightName, side: 'right', track: comparison?.right },
        ].map(({ name, side, track }) => (
          <div key={side} className={`audio-track audio-track--${side}`}>
            <span className="audio-track__name">{name}</span>
            {track ? (
              <span className="audio-track__facts">{trackLine(track.summary, digits)}</span>
            ) : null}
          </div>
        ))}
      </div>
      {notice ? (
        <p className="media-notice" role="note">
          {notice}
        </p>
      ) : null}
      {decoding.status === 'decoding' ? (
        <p className="media-message" role="status">
          {AUDIO_DECODING}
        </p>
      ) : decoding.status === 'failed' ? (
        <p className="media-message" role="alert">
          {decoding.message}
        </p>
      ) : (
        <>
          <Waveform
            comparison={decoding.comparison}
            progress={total > 0 ? clock.current / total : 0}
            onSeek={(fraction) => pair.seek(fraction * total)}
          />
          <div className="media-controls">
            <button type="button" className="media-play" onClick={toggle}>
              {clock.playing ? STOP : PLAY}
            </button>
            <span className="media-time">
              {formatTime(clock.current, digits)} / {formatTime(total, digits)}
            </span>
            <span className="audio-buckets">{bucketLine(decoding.comparison)}</span>
            {spectral ? <span className="audio-spectral">{spectral}</span> : null}
          </div>
          {playError ? (
            <p className="media-message" role="alert">
              {playError}
            </p>
          ) : null}
        </>
      )}
    </div>
  );
}
