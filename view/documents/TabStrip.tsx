// A row of tabs where only the shown tab is a keyboard stop: Tab moves past
// the row, the arrow keys walk it (wrapping round), Home and End reach its
// ends, and the tab reached is shown and focused.

import { useRef, type ReactNode } from 'react';

export interface TabStripTab {
  readonly key: string;
  readonly content: ReactNode;
  readonly className?: string;
  readonly id?: string;
  readonly title?: string;
}

export interface TabStripProps {
  readonly label: string;
  readonly className: string;
  readonly tabs: readonly TabStripTab[];
  readonly shownIndex: number;
  readonly onShow: (index: number) => void;
}

/** The tab a key leads to from `at` among `count`, or null for a key the row leaves alone. */
export function tabStripTarget(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  if (key === 'ArrowRight') return (at + 1) % count;
  if (key === 'ArrowLeft') return (at - 1 + count) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

export function TabStrip({ label, className, tabs, shownIndex, onShow }: TabStripProps) {
  const row = useRef<HTMLDivElement>(null);
  return (
    <div ref={row} className={className} role="tablist" aria-label={label}>
      {tabs.map((tab, i) => (
        <button
          key={tab.key}
          type="button"
          role="tab"
          id={tab.id}
          aria-selected={i === shownIndex}
          tabIndex={i === shownIndex ? 0 : -1}
          className={tab.className}
          title={tab.title}
          onClick={() => onShow(i)}
          onKeyDown={(event) => {
            const next = tabStripTarget(event.key, i, tabs.length);
            if (next === null) return;
            event.preventDefault();
            onShow(next);
            const buttons = row.current?.querySelectorAll<HTMLElement>(':scope > [role="tab"]');
            buttons?.[next]?.focus();
          }}
        >
          {tab.content}
        </button>
      ))}
    </div>
  );
}
