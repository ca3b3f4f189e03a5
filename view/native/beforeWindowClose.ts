// Before the window goes, the host asks the page to write what it still holds
// and waits for the answer (a few seconds at most).

type BeforeClose = () => Promise<void>;

declare global {
  interface Window {
    kelvorinBeforeClose?: BeforeClose;
  }
}

/** The page's writes to finish before its window closes; returns the way to take them back. */
export function onBeforeWindowClose(write: BeforeClose): () => void {
  if (typeof window === 'undefined') return () => undefined;
  window.kelvorinBeforeClose = write;
  return () => {
    if (window.kelvorinBeforeClose === write) delete window.kelvorinBeforeClose;
  };
}

type MayClose = () => Promise<boolean>;

declare global {
  interface Window {
    kelvorinMayClose?: MayClose;
  }
}

/**
 * Asked by the host when the user closes the window, before anything goes:
 * false keeps the window open (the user chose to go on with unsaved edits).
 */
export function onWindowMayClose(ask: MayClose): () => void {
  if (typeof window === 'undefined') return () => undefined;
  window.kelvorinMayClose = ask;
  return () => {
    if (window.kelvorinMayClose === ask) delete window.kelvorinMayClose;
  };
}
