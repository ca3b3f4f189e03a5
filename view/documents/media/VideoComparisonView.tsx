// Two videos side by side, played in sync, with a shared seek bar and a pixel comparison of
// the frame on screen.

import { useCallback, useEffect, useRef, useState } from 'react';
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
  playFailureText,
  STOP,
  videoLoadFailed,
} from './mediaTexts';
import { usePausedWhenInactive, useSyncedPair, type SyncedPair } from './syncedPlayback';
import {
  decodableVideo,
  decodeFrameAt,
  FRAME_DECODE_UNSUPPORTED,
  type DecodableVideo,
} from './webmFrameDecoder';
import './media.css';

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

type Side = 'left' | 'right';
const SIDES: readonly Side[] = ['left', 'right'];

/** How close an element's reach must come to a time to show its picture. */
const AT_TIME_SEC = 0.05;

/**
 * Whether the element cannot be sought to `seconds` (at most its file's `length`): the engine's
 * player seeks a recording without an index only as far as the length it guessed.
 */
function beyondReach(element: HTMLMediaElement | null, seconds: number, length: number): boolean {
  if (!element) return false;
  const { seekable } = element;
  const end = seekable.length > 0 ? seekable.end(seekable.length - 1) : 0;
  return Math.min(seconds, length) > end + AT_TIME_SEC;
}

function framePixels(video: CanvasImageSource, width: number, height: number): Uint8ClampedArray {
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

/** Each side's file read for decoding, once, on first need. */
function useDecodableFiles(leftUrl: string, rightUrl: string) {
  const loads = useRef(new Map<string, Promise<DecodableVideo | null>>());
  return useCallback(
    (side: Side): Promise<DecodableVideo | null> => {
      const url = side === 'left' ? leftUrl : rightUrl;
      let load = loads.current.get(url);
      if (!load) {
        load = blobOfUrl(url)
          .then((blob) => blob.arrayBuffer())
          .then((buffer) => decodableVideo(new Uint8Array(buffer)));
        loads.current.set(url, load);
        // A file that could not be read this time may be read on the next try.
        load.catch(() => loads.current.delete(url));
      }
      return load;
    },
    [leftUrl, rightUrl],
  );
}

/**
 * The picture at `seconds` decoded from the file, drawn over an element that cannot be sought
 * there. One decoding at a time; a time asked meanwhile is decoded next, and only the latest.
 */
function StillFrame({
  seconds,
  side,
  load,
}: {
  readonly seconds: number;
  readonly side: Side;
  readonly load: (side: Side) => Promise<DecodableVideo | null>;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const wanted = useRef(seconds);
  const busy = useRef(false);
  const mounted = useRef(false);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    wanted.current = seconds;
    if (busy.current) return;
    busy.current = true;
    const draw = async () => {
      let drawn: number | null = null;
      while (mounted.current && drawn !== wanted.current) {
        const at: number = wanted.current;
        const source = await load(side);
        if (!source) return;
        const frame = await decodeFrameAt(source, at);
        try {
          const target = canvas.current;
          if (mounted.current && target) {
            target.width = frame.displayWidth;
            target.height = frame.displayHeight;
            target.getContext('2d')?.drawImage(frame, 0, 0);
            setShown(true);
          }
        } finally {
          frame.close();
        }
        drawn = at;
      }
    };
    draw()
      // The comparison says why it cannot use this frame; the element's picture stays.
      .catch(() => undefined)
      .finally(() => {
        busy.current = false;
      });
  }, [seconds, side, load]);
  return <canvas ref={canvas} className="video-pane__still" hidden={!shown} aria-hidden="true" />;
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
  // A time sought to that an element cannot reach: its picture is decoded from the file.
  const [still, setStill] = useState<number | null>(null);
  const loadFile = useDecodableFiles(leftUrl, rightUrl);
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
    setStill(null);
    pair.play().catch((error: unknown) => setPlayError(playFailureText(error)));
  };

  const seek = (seconds: number) => {
    pair.seek(seconds);
    const unreachable = SIDES.some((side) =>
      beyondReach(pair.element(side), seconds, clock.durations[side]),
    );
    setStill(unreachable ? seconds : null);
  };
  const decodedAt = (side: Side): number | null =>
    still !== null && beyondReach(pair.element(side), still, clock.durations[side]) ? still : null;

  /** The side's picture at the shown time, from its element or decoded from its file. */
  const sidePixels = async (
    side: Side,
    element: HTMLVideoElement,
    width: number,
    height: number,
  ) => {
    const at = decodedAt(side);
    if (at === null) return framePixels(element, width, height);
    const source = await loadFile(side);
    if (!source) throw new Error(FRAME_DECODE_UNSUPPORTED);
    const picture = await decodeFrameAt(source, at);
    try {
      return framePixels(picture, width, height);
    } finally {
      picture.close();
    }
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
      const time = still ?? l.currentTime;
      const result =
        width === 0 || height === 0
          ? { diffRatio: 0, width, height }
          : compareFrames(
              await sidePixels('left', l, width, height),
              await sidePixels('right', r, width, height),
              width,
              height,
            );
      setFrame({ status: 'done', result, time });
    } catch (error) {
      const message =
        error instanceof Error && /[^\x20-\x7e]/u.test(error.message)
          ? error.message
          : FRAME_FAILED;
      setFrame({ status: 'failed', message });
    }
  };

  const pane = (side: Side, name: string, url: string) => {
    const decoded = decodedAt(side);
    return (
      <figure className="video-pane">
        <figcaption className="video-pane__head">
          <span className="video-pane__side">{side === 'left' ? '左' : '右'}</span>
          <span className="video-pane__name">{name}</span>
        </figcaption>
        <div className="video-pane__stage">
          <video
            ref={side === 'left' ? attachLeft : attachRight}
            className="video-pane__video"
            src={url}
            preload="auto"
            playsInline
          />
          {decoded !== null ? <StillFrame seconds={decoded} side={side} load={loadFile} /> : null}
        </div>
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
          value={Math.min(still ?? clock.current, total)}
          onChange={(event) => seek(Number(event.target.value))}
        />
        <span className="media-time">
          {formatTime(still ?? clock.current)} / {formatTime(total)}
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
