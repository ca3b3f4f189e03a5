// Scrolling of the diff panes: the panes of the split view move together, the
// viewport is measured for the virtual window, and programmatic jumps pause
// the tracking of the active hunk until they have landed.
//
// Two panes that copy each other's position would fight during a smooth
// scroll (each echo sets the other back by a frame), so one pane leads: the
// one the user last touched, or the first pane for programmatic scrolls.
// Sideways scrolling is shared the same way, and vertical moves leave it be.

import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { UIEvent } from 'react';
import type { ScrollMetrics } from './diffMapGeometry';
import { JUMP_TRACKING_PAUSE_MS } from './navigation';

export interface PaneScroll {
  /** Ref callback for each scrolling pane; the first one registered leads programmatic scrolls. */
  readonly attachPane: (element: HTMLDivElement | null) => (() => void) | void;
  readonly onPaneScroll: (event: UIEvent<HTMLDivElement>) => void;
  /** Call on the user's wheel, pointer, touch and key input in a pane. */
  readonly onPaneInput: (event: { currentTarget: HTMLDivElement }) => void;
  readonly scrollTop: number;
  readonly viewportHeight: number | null;
  readonly scrollTo: (top: number, smooth: boolean) => void;
  readonly metrics: () => ScrollMetrics;
}

/** `onTrack` is called with the position of user scrolls, never of jumps. */
/** Moves a pane; kept outside the hook since the panes are handed over in refs. */
function moveTo(element: HTMLElement, top: number): void {
  if (element.scrollTop !== top) element.scrollTop = top;
}

function moveSideways(element: HTMLElement, left: number): void {
  if (element.scrollLeft !== left) element.scrollLeft = left;
}

export function usePaneScroll(onTrack: (scrollTop: number) => void): PaneScroll {
  const panes = useRef<HTMLDivElement[]>([]);
  const leader = useRef<HTMLDivElement | null>(null);
  const pauseUntil = useRef(0);
  const jumpTarget = useRef<number | null>(null);
  const observer = useRef<ResizeObserver | null>(null);
  const trackRef = useRef(onTrack);
  useLayoutEffect(() => {
    trackRef.current = onTrack;
  });
  const [scrollTop, setScrollTop] = useState(0);
  const [viewportHeight, setViewportHeight] = useState<number | null>(null);

  const measure = useCallback((element: HTMLDivElement) => {
    // An element that is not laid out yet (hidden panel, test document)
    // reports 0; the unmeasured window is the better guess then.
    if (element.clientHeight > 0) setViewportHeight(element.clientHeight);
  }, []);

  const attachPane = useCallback(
    (element: HTMLDivElement | null) => {
      if (element === null) return;
      panes.current.push(element);
      measure(element);
      if (typeof ResizeObserver !== 'undefined') {
        observer.current ??= new ResizeObserver((entries) => {
          for (const entry of entries) measure(entry.target as HTMLDivElement);
        });
        observer.current.observe(element);
      }
      return () => {
        panes.current = panes.current.filter((pane) => pane !== element);
        if (leader.current === element) leader.current = null;
        observer.current?.unobserve(element);
      };
    },
    [measure],
  );

  const onPaneInput = useCallback((event: { currentTarget: HTMLDivElement }) => {
    leader.current = event.currentTarget;
    // The user took over: a jump still under way no longer holds tracking.
    jumpTarget.current = null;
    pauseUntil.current = 0;
  }, []);

  const onPaneScroll = useCallback((event: UIEvent<HTMLDivElement>) => {
    const element = event.currentTarget;
    if (
      leader.current !== null &&
      leader.current !== element &&
      panes.current.includes(leader.current)
    ) {
      return;
    }
    leader.current = element;
    const top = element.scrollTop;
    const left = element.scrollLeft;
    for (const pane of panes.current) {
      if (pane === element) continue;
      moveTo(pane, top);
      moveSideways(pane, left);
    }
    setScrollTop(top);
    if (jumpTarget.current !== null) {
      if (Math.abs(top - jumpTarget.current) < 1) jumpTarget.current = null;
      return;
    }
    if (performance.now() >= pauseUntil.current) trackRef.current(top);
  }, []);

  const scrollTo = useCallback((top: number, smooth: boolean) => {
    const first = panes.current[0];
    if (first === undefined) return;
    const max = Math.max(0, first.scrollHeight - first.clientHeight);
    const target = Math.min(Math.max(0, top), max);
    leader.current = first;
    pauseUntil.current = performance.now() + JUMP_TRACKING_PAUSE_MS;
    jumpTarget.current = smooth && first.scrollTop !== target ? target : null;
    if (smooth && typeof first.scrollTo === 'function') {
      first.scrollTo({ top: target, behavior: 'smooth' });
      return;
    }
    for (const pane of panes.current) moveTo(pane, target);
    setScrollTop(target);
  }, []);

  const metrics = useCallback((): ScrollMetrics => {
    const first = panes.current[0];
    if (first === undefined) return { scrollTop: 0, clientHeight: 0, scrollHeight: 0 };
    return {
      scrollTop: first.scrollTop,
      clientHeight: first.clientHeight,
      scrollHeight: first.scrollHeight,
    };
  }, []);

  return { attachPane, onPaneScroll, onPaneInput, scrollTop, viewportHeight, scrollTo, metrics };
}
