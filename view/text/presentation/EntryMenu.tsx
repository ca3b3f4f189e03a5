// A button that opens a menu of actions, each disabled with the reason it
// cannot be used; the menu closes on a choice, a click outside or Escape.

import { ChevronDown, type LucideIcon } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

export interface MenuEntry {
  readonly label: string;
  /** Why the entry cannot be used, or null when it can. */
  readonly disabledReason: string | null;
  readonly run: () => void;
}

export interface EntryMenuProps {
  readonly entries: readonly MenuEntry[];
  readonly label: string;
  readonly icon: LucideIcon;
  /** The menu's classes: the prefix, then "-list", "-item" and "-reason". */
  readonly classPrefix: string;
  readonly buttonClassName: string;
  readonly title?: string;
  readonly listLabel?: string;
}

export function EntryMenu({
  entries,
  label,
  icon: Icon,
  classPrefix,
  buttonClassName,
  title,
  listLabel,
}: EntryMenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', close);
    document.addEventListener('keydown', escape);
    return () => {
      document.removeEventListener('mousedown', close);
      document.removeEventListener('keydown', escape);
    };
  }, [open]);
  return (
    <div className={classPrefix} ref={root}>
      <button
        type="button"
        className={buttonClassName}
        title={title}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <Icon size={14} aria-hidden="true" />
        {label}
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open && (
        <div className={`${classPrefix}-list`} role="menu" aria-label={listLabel}>
          {entries.map((entry) => (
            <button
              key={entry.label}
              type="button"
              role="menuitem"
              className={`${classPrefix}-item`}
              disabled={entry.disabledReason !== null}
              aria-disabled={entry.disabledReason !== null}
              title={entry.disabledReason ?? entry.label}
              onClick={() => {
                setOpen(false);
                entry.run();
              }}
            >
              <span>{entry.label}</span>
              {entry.disabledReason !== null && (
                <span className={`${classPrefix}-reason`}>{entry.disabledReason}</span>
              )}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
