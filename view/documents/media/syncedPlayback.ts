// Two media elements played as one: started, paused and sought together, with an optional
// drift correction that keeps the right element on the left one's time. A small store outside
// the components, read with `useSyncExternalStore`.

import { useEffect, useState, useSyncExternalStore } from 'react';

/** While playing, the right element jumps to the left one's time when they drift apart by more. */
export const MAX_DRIFT_SEC = 0.08;

export interface ClockState {
  readonly playing: boolean;
  /** Seconds: the later of the two elements' times. */
  readonly current: number;
}

type Side = 'left' | 'right';

export class SyncedPair {
  private readonly elements: Record<Side, HTMLMediaElement | null> = { left: null, right: null };
  private readonly detach: Record<Side, (() => void) | null> = { left: null, right: null };
  private state: ClockState = { playing: false, current: 0 };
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
    for (const element of [this.elements.left, this.elements.right]) {
      if (!element) continue;
      const end = Number.isFinite(element.duration) ? element.duration : seconds;
      element.currentTime = Math.max(0, Math.min(seconds, end));
    }
    this.set({ ...this.state, current: seconds });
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
    if (!element) return;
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
    element.addEventListener('timeupdate', onTime);
    element.addEventListener('ended', onEnded);
    this.detach[side] = () => {
      element.removeEventListener('timeupdate', onTime);
      element.removeEventListener('ended', onEnded);
    };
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
