// The notices the workspace shows. Kept behind a small interface so that the
// workspace's logic can be tested without a notifier on screen.

import { toast } from 'sonner';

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

function sonnerOptions(options: NoticeOptions | undefined) {
  if (!options) return undefined;
  return {
    description: options.description,
    action: options.action && { label: options.action.label, onClick: options.action.onClick },
    ...(options.persistent ? { duration: Infinity } : {}),
  };
}

export const screenNotices: Notices = {
  success: (title, options) => void toast.success(title, sonnerOptions(options)),
  info: (title, options) => void toast.info(title, sonnerOptions(options)),
  warning: (title, options) => void toast.warning(title, sonnerOptions(options)),
  error: (title, options) => void toast.error(title, sonnerOptions(options)),
  dismissAll: () => void toast.dismiss(),
};

/**
 * Escape sends the notices on screen away, unless something in the page used
 * the key already (a dialog, the search bar, an input method).
 */
export function dismissNoticesOnEscape(
  target: Pick<Window, 'addEventListener' | 'removeEventListener'>,
  notices: Pick<Notices, 'dismissAll'> & { anyShown(): boolean } = {
    dismissAll: screenNotices.dismissAll,
    anyShown: () => toast.getToasts().length > 0,
  },
): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    if (notices.anyShown()) notices.dismissAll();
  };
  target.addEventListener('keydown', onKeyDown);
  return () => target.removeEventListener('keydown', onKeyDown);
}
