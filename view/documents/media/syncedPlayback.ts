// Two media elements played as one: started, paused and sought together, with an optional
// drift correction that keeps the right element on the left one's time; and what each element
// knows of its file (length, failure). A small store outside the components, read with
// `useSyncExternalStore`.
//
// The elements' facts are read from the elements themselves when they are attached and then on
// their events, through listeners of our own. An element starts loading as soon as it is made,
// which can be a while before its tree is committed (a view loaded on first use is revealed
// after a short hold); the page's event props ignore events of elements not yet committed, so
// a length learnt in that gap was lost and the view read 0 for good.

import { useEffect, useState, useSyncExternalStore } from 'react';

/** While playing, the right element jumps to the left one's time when they drift apart by more. */
export const MAX_DRIFT_SEC = 0.08;

type Side = 'left' | 'right';

export interface ClockState {
  readonly playing: boolean;
  /** Seconds: the later of the two elements' times. */
  readonly current: number;
  /** Each element's length in seconds once it knows it, else 0. */
  readonly durations: Readonly<Record<Side, number>>;
  /** Whether each element failed to load its file. */
  readonly failed: Readonly<Record<Side, boolean>>;
}

const HAVE_METADATA = 1;

/**
 * The element's length once it has read its file's metadata. A recording whose header gives no
 * length (a live recording) gets its length from its frames (`fileSec`, read by the view): the
 * engine's player then only guesses one from what it has read so far, or says it is unbounded.
 * Without that: the element's duration, or the end of what it can seek while the duration is
 * unbounded. Nothing is asked before the metadata: the engine's player answers a seek range
 * asked that early with a length of 0, which it then keeps as the element's duration.
 */
export function knownDuration(element: HTMLMediaElement, fileSec: number | null = null): number {
  if (element.readyState < HAVE_METADATA) return 0;
  if (fileSec !== null && fileSec > 0) return fileSec;
  const duration = element.duration;
  if (Number.isFinite(duration) && duration > 0) return duration;
  if (duration !== Infinity) return 0;
  const seekable = element.seekable;
  if (seekable && seekable.length > 0) {
    const end = seekable.end(seekable.length - 1);
    if (Number.isFinite(end) && end > 0) return end;
  }
  return 0;
}

const FACT_EVENTS = [
  'loadedmetadata',
  'durationchange',
  'loadeddata',
  'canplay',
  'error',
  'emptied',
];

export class SyncedPair {
  private readonly elements: Record<Side, HTMLMediaElement | null> = { left: null, right: null };
  private readonly detach: Record<Side, (() => void) | null> = { left: null, right: null };
  private readonly fileSec: Record<Side, number | null> = { left: null, right: null };
  private state: ClockState = {
    playing: false,
    current: 0,
    durations: { left: 0, right: 0 },
    failed: { left: false, right: false },
  };
  private readonly listeners = new Set<() => void>();
  private frame = 0;

  /** `followLeft`: the right element starts from, and keeps to, the left one's time. */
  constructor(private readonly followLeft: boolean) {}

  readonly attachLeft = (element: HTMLMediaElement | null) => this.attach('left', element);
  readonly attachRight = (element: HTMLMediaElement | null) => this.attach('right', element);

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ClockState => this.state;

  element(side: Side): HTMLMediaElement | null {
    return this.elements[side];
  }

  /** Starts both; rejects (with both paused) when either cannot play. */
  async play(): Promise<void> {
    const { left, right } = this.elements;
    if (!left || !right) throw new Error('media elements are missing');
    if (this.followLeft) right.currentTime = left.currentTime;
    try {
      await Promise.all([left.play(), right.play()]);
    } catch (error) {
      left.pause();
      right.pause();
      this.setPlaying(false);
      throw error;
    }
    this.setPlaying(true);
  }

  pause = (): void => {
    this.elements.left?.pause();
    this.elements.right?.pause();
    this.setPlaying(false);
  };

  /** Both elements to the same time, each at most its own end. */
  seek(seconds: number): void {
    for (const side of ['left', 'right'] as const) {
      const element = this.elements[side];
      if (!element) continue;
      const known = knownDuration(element, this.fileSec[side]);
      const end = known > 0 ? known : seconds;
      element.currentTime = Math.max(0, Math.min(seconds, end));
    }
    this.set({ ...this.state, current: seconds });
  }

  /** The length the file itself gives, for an element that cannot tell its own. */
  setFileDuration(side: Side, seconds: number | null): void {
    this.fileSec[side] = seconds;
    this.readFacts(side, this.elements[side]);
  }

  dispose(): void {
    this.pause();
    this.attach('left', null);
    this.attach('right', null);
  }

  private attach(side: Side, element: HTMLMediaElement | null): void {
    if (this.elements[side] === element) return;
    this.detach[side]?.();
    this.detach[side] = null;
    this.elements[side] = element;
    if (!element) {
      this.readFacts(side, null);
      return;
    }
    const onTime = () => {
      const { left, right } = this.elements;
      if (
        side === 'left' &&
        this.followLeft &&
        this.state.playing &&
        left &&
        right &&
        Math.abs(left.currentTime - right.currentTime) > MAX_DRIFT_SEC
      ) {
        right.currentTime = left.currentTime;
      }
      this.tick();
    };
    const onEnded = () => {
      const { left, right } = this.elements;
      if ((!left || left.paused || left.ended) && (!right || right.paused || right.ended)) {
        this.setPlaying(false);
      }
      this.tick();
    };
    const onFacts = () => this.readFacts(side, element);
    element.addEventListener('timeupdate', onTime);
    element.addEventListener('ended', onEnded);
    for (const type of FACT_EVENTS) element.addEventListener(type, onFacts);
    this.detach[side] = () => {
      element.removeEventListener('timeupdate', onTime);
      element.removeEventListener('ended', onEnded);
      for (const type of FACT_EVENTS) element.removeEventListener(type, onFacts);
    };
    // What the element learnt before it was attached.
    this.readFacts(side, element);
  }

  private readFacts(side: Side, element: HTMLMediaElement | null): void {
    const duration = element ? knownDuration(element, this.fileSec[side]) : 0;
    const failed = element ? element.error !== null : false;
    const { durations, failed: failures } = this.state;
    if (durations[side] === duration && failures[side] === failed) return;
    this.set({
      ...this.state,
      durations: { ...durations, [side]: duration },
      failed: { ...failures, [side]: failed },
    });
  }

  private tick(): void {
    const { left, right } = this.elements;
    const current = Math.max(left?.currentTime || 0, right?.currentTime || 0);
    if (current !== this.state.current) this.set({ ...this.state, current });
  }

  private setPlaying(playing: boolean): void {
    if (playing === this.state.playing) return;
    this.set({ ...this.state, playing });
    cancelAnimationFrame(this.frame);
    // Media elements report their time a few times a second; the playhead moves per frame.
    if (playing) {
      const step = () => {
        this.tick();
        this.frame = requestAnimationFrame(step);
      };
      this.frame = requestAnimationFrame(step);
    }
  }

  private set(state: ClockState): void {
    this.state = state;
    for (const listener of this.listeners) listener();
  }
}

export function useSyncedPair(followLeft: boolean): [SyncedPair, ClockState] {
  const [pair] = useState(() => new SyncedPair(followLeft));
  const state = useSyncExternalStore(pair.subscribe, pair.getSnapshot);
  useEffect(() => () => pair.dispose(), [pair]);
  return [pair, state];
}

/** Pauses playback as soon as the tab is no longer the active one. */
export function usePausedWhenInactive(active: boolean, pair: SyncedPair): void {
  useEffect(() => {
    if (!active) pair.pause();
  }, [active, pair]);
}
