// Tells canvas drawings when the theme may have changed: the page switches
// themes by attributes on the root or body, or follows the desktop's scheme.

let version = 0;
const listeners = new Set<() => void>();
let stop: (() => void) | null = null;

function changed(): void {
  version += 1;
  for (const listener of listeners) listener();
}

function start(): () => void {
  const cleanups: (() => void)[] = [];
  if (typeof MutationObserver !== 'undefined' && typeof document !== 'undefined') {
    const observer = new MutationObserver(changed);
    const options = { attributes: true, attributeFilter: ['class', 'style', 'data-theme'] };
    observer.observe(document.documentElement, options);
    if (document.body !== null) observer.observe(document.body, options);
    cleanups.push(() => observer.disconnect());
  }
  if (typeof matchMedia === 'function') {
    const query = matchMedia('(prefers-color-scheme: dark)');
    query.addEventListener('change', changed);
    cleanups.push(() => query.removeEventListener('change', changed));
  }
  return () => cleanups.forEach((cleanup) => cleanup());
}

export function subscribeTheme(listener: () => void): () => void {
  listeners.add(listener);
  stop ??= start();
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && stop !== null) {
      stop();
      stop = null;
    }
  };
}

export function themeVersion(): number {
  return version;
}
