// Two videos side by side, played in sync, with a shared seek bar and a pixel comparison of
// the frame on screen.

import { useEffect, useState } from 'react';
import { blobOfUrl } from '../objectUrlFiles';
import type { MediaPairProps } from './AudioComparisonView';
import { compareFrames, frameArea, type FrameComparison } from './frameCompare';
import { matroskaDurationSec } from './matroskaDuration';
import {
  FRAME_COMPARE,
  FRAME_COMPARE_TOOLTIP,
  FRAME_COMPARING,
  FRAME_FAILED,
  frameLines,
  formatTime,
  PLAY,
  PLAY_FAILED,
  STOP,
  videoLoadFailed,
} from './mediaTexts';
import { usePausedWhenInactive, useSyncedPair, type SyncedPair } from './syncedPlayback';
import './media.css';

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

function framePixels(video: HTMLVideoElement, width: number, height: number): Uint8ClampedArray {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error(FRAME_FAILED);
  context.drawImage(video, 0, 0, width, height);
  return context.getImageData(0, 0, width, height).data;
}

/** Gives the pair the length each file states in its frames, for a recording without one. */
function useFileDurations(pair: SyncedPair, leftUrl: string, rightUrl: string): void {
  useEffect(() => {
    let current = true;
    for (const [side, url] of [
      ['left', leftUrl],
      ['right', rightUrl],
    ] as const) {
      blobOfUrl(url)
        .then(matroskaDurationSec)
        .then(
          (seconds) => {
            if (current) pair.setFileDuration(side, seconds);
          },
          // Unreadable here: the element's own figure stands, and its load error is shown.
          () => undefined,
        );
    }
    return () => {
      current = false;
    };
  }, [pair, leftUrl, rightUrl]);
}

type FrameState =
  | { readonly status: 'idle' }
  | { readonly status: 'running' }
  | { readonly status: 'done'; readonly result: FrameComparison; readonly time: number }
  | { readonly status: 'failed'; readonly message: string };

export default function VideoComparisonView({
  leftUrl,
  rightUrl,
  leftName,
  rightName,
  active,
}: MediaPairProps) {
  const [playError, setPlayError] = useState<string | null>(null);
  const [frame, setFrame] = useState<FrameState>({ status: 'idle' });
  const [pair, clock] = useSyncedPair(true);
  usePausedWhenInactive(active, pair);
  useFileDurations(pair, leftUrl, rightUrl);
  const { attachLeft, attachRight } = pair;
  // Read from the elements themselves (see `SyncedPair`), never from event props of the view.
  const total = Math.max(clock.durations.left, clock.durations.right);

  const toggle = () => {
    if (clock.playing) {
      pair.pause();
      return;
    }
    setPlayError(null);
    pair.play().catch(() => setPlayError(PLAY_FAILED));
  };

  const compareFrame = async () => {
    const l = pair.element('left');
    const r = pair.element('right');
    if (!(l instanceof HTMLVideoElement) || !(r instanceof HTMLVideoElement)) return;
    setFrame({ status: 'running' });
    try {
      pair.pause();
      // Two display frames, so both paused elements show the frame at their final time.
      await nextFrame();
      await nextFrame();
      const { width, height } = frameArea(
        { width: l.videoWidth, height: l.videoHeight },
        { width: r.videoWidth, height: r.videoHeight },
      );
      const result =
        width === 0 || height === 0
          ? { diffRatio: 0, width, height }
          : compareFrames(
              framePixels(l, width, height),
              framePixels(r, width, height),
              width,
              height,
            );
      setFrame({ status: 'done', result, time: l.currentTime });
    } catch (error) {
      const message =
        error instanceof Error && /[^\x20-\x7e]/u.test(error.message)
          ? error.message
          : FRAME_FAILED;
      setFrame({ status: 'failed', message });
    }
  };

  const pane = (side: 'left' | 'right', name: string, url: string) => {
    return (
      <figure className="video-pane">
        <figcaption className="video-pane__head">
          <span className="video-pane__side">{side === 'left' ? '左' : '右'}</span>
          <span className="video-pane__name">{name}</span>
        </figcaption>
        <video
          ref={side === 'left' ? attachLeft : attachRight}
          className="video-pane__video"
          src={url}
          preload="auto"
          playsInline
        />
        {clock.failed[side] ? (
          <p className="media-message" role="alert">
            {videoLoadFailed(side, name)}
          </p>
        ) : null}
      </figure>
    );
  };

  const running = frame.status === 'running';
  return (
    <div className="media-comparison video-comparison">
      <div className="video-panes">
        {pane('left', leftName, leftUrl)}
        {pane('right', rightName, rightUrl)}
      </div>
      <div className="media-controls">
        <button type="button" className="media-play" onClick={toggle}>
          {clock.playing ? STOP : PLAY}
        </button>
        <input
          className="video-seek"
          type="range"
          aria-label="シークバー"
          min={0}
          max={total}
          step={0.01}
          value={Math.min(clock.current, total)}
          onChange={(event) => pair.seek(Number(event.target.value))}
        />
        <span className="media-time">
          {formatTime(clock.current)} / {formatTime(total)}
        </span>
        <button
          type="button"
          className="video-frame-compare"
          title={FRAME_COMPARE_TOOLTIP}
          disabled={running || total === 0}
          onClick={() => void compareFrame()}
        >
          {running ? FRAME_COMPARING : FRAME_COMPARE}
        </button>
      </div>
      {playError ? (
        <p className="media-message" role="alert">
          {playError}
        </p>
      ) : null}
      {frame.status === 'done' ? (
        <p className="video-frame-result">
          {frameLines(
            frame.result.diffRatio,
            frame.result.width,
            frame.result.height,
            frame.time,
          ).map((line) => (
            <span key={line}>{line}</span>
          ))}
        </p>
      ) : frame.status === 'failed' ? (
        <p className="media-message" role="alert">
          {frame.message}
        </p>
      ) : null}
    </div>
  );
}
