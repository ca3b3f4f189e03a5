// The notices the workspace shows, kept behind a small interface so that the
// workspace's logic can be tested without a notifier on screen. On screen
// they live in the window's notice bar: a strip of its own at the bottom of
// the window, so a notice never covers a control or a line, and notices sit
// side by side instead of on top of each other.

export interface NoticeAction {
  readonly label: string;
  readonly onClick: () => void;
}

export interface NoticeOptions {
  readonly description?: string;
  readonly action?: NoticeAction;
  /** Stays until the user closes it: for what the user must not miss. */
  readonly persistent?: boolean;
}

export interface Notices {
  success(title: string, options?: NoticeOptions): void;
  info(title: string, options?: NoticeOptions): void;
  warning(title: string, options?: NoticeOptions): void;
  error(title: string, options?: NoticeOptions): void;
  dismissAll(): void;
}

export type NoticeKind = 'success' | 'info' | 'warning' | 'error' | 'loading';

export interface ShownNotice {
  readonly id: string;
  readonly kind: NoticeKind;
  readonly title: string;
  readonly description?: string;
  readonly action?: NoticeAction;
  /** Milliseconds it stays; null until the user closes it. */
  readonly durationMs: number | null;
}

/** How long a notice stays: errors longer, as they are read more slowly. */
export const NOTICE_MS = 4000;
export const ERROR_NOTICE_MS = 8000;
/** The bar shows this many; an older one goes when a newer one comes. */
export const MAX_SHOWN_NOTICES = 4;

export interface NoticeTimers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const windowTimers: NoticeTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * The notices on screen, newest last. A notice given an id replaces the one
 * with that id in place (an update's progress); timers pause while the
 * pointer rests on the bar.
 */
export function createNoticeStore(timers: NoticeTimers = windowTimers) {
  let shown: readonly ShownNotice[] = [];
  let counter = 0;
  let paused = false;
  const handles = new Map<string, unknown>();
  const listeners = new Set<() => void>();
  const emit = () => {
    for (const listener of [...listeners]) listener();
  };
  const stopTimer = (id: string) => {
    if (handles.has(id)) timers.clear(handles.get(id));
    handles.delete(id);
  };
  const startTimer = (notice: ShownNotice) => {
    stopTimer(notice.id);
    if (notice.durationMs === null || paused) return;
    handles.set(
      notice.id,
      timers.set(() => store.dismiss(notice.id), notice.durationMs),
    );
  };
  const store = {
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    getSnapshot: () => shown,
    show(notice: Omit<ShownNotice, 'id'> & { readonly id?: string }): string {
      const id = notice.id ?? `notice-${(counter += 1)}`;
      const next: ShownNotice = { ...notice, id };
      const at = shown.findIndex((n) => n.id === id);
      if (at !== -1) {
        shown = shown.map((n, i) => (i === at ? next : n));
      } else {
        shown = [...shown, next];
        for (const gone of shown.slice(0, Math.max(0, shown.length - MAX_SHOWN_NOTICES))) {
          stopTimer(gone.id);
        }
        shown = shown.slice(-MAX_SHOWN_NOTICES);
      }
      startTimer(next);
      emit();
      return id;
    },
    dismiss(id: string) {
      stopTimer(id);
      const next = shown.filter((n) => n.id !== id);
      if (next.length === shown.length) return;
      shown = next;
      emit();
    },
    dismissAll() {
      for (const id of [...handles.keys()]) stopTimer(id);
      if (shown.length === 0) return;
      shown = [];
      emit();
    },
    /** While the pointer is on the bar nothing goes; afterwards each starts its time again. */
    setPaused(on: boolean) {
      if (paused === on) return;
      paused = on;
      for (const notice of shown) {
        if (on) stopTimer(notice.id);
        else startTimer(notice);
      }
    },
  };
  return store;
}

export type NoticeStore = ReturnType<typeof createNoticeStore>;

export const windowNotices: NoticeStore = createNoticeStore();

function noticeOf(kind: NoticeKind, title: string, options: NoticeOptions | undefined) {
  return {
    kind,
    title,
    ...(options?.description ? { description: options.description } : {}),
    ...(options?.action ? { action: options.action } : {}),
    durationMs: options?.persistent ? null : kind === 'error' ? ERROR_NOTICE_MS : NOTICE_MS,
  };
}

export function noticesOn(store: NoticeStore): Notices {
  return {
    success: (title, options) => void store.show(noticeOf('success', title, options)),
    info: (title, options) => void store.show(noticeOf('info', title, options)),
    warning: (title, options) => void store.show(noticeOf('warning', title, options)),
    error: (title, options) => void store.show(noticeOf('error', title, options)),
    dismissAll: () => store.dismissAll(),
  };
}

export const screenNotices: Notices = noticesOn(windowNotices);

/**
 * Escape sends the notices on screen away, unless something in the page used
 * the key already (a dialog, the search bar, an input method).
 */
export function dismissNoticesOnEscape(
  target: Pick<Window, 'addEventListener' | 'removeEventListener'>,
  notices: Pick<Notices, 'dismissAll'> & { anyShown(): boolean } = {
    dismissAll: screenNotices.dismissAll,
    anyShown: () => windowNotices.getSnapshot().length > 0,
  },
): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    if (notices.anyShown()) notices.dismissAll();
  };
  target.addEventListener('keydown', onKeyDown);
  return () => target.removeEventListener('keydown', onKeyDown);
}
