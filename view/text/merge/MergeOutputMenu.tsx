// The output menu of a merge: copy and download the merged text, each entry
// disabled with its reason where it cannot be used.

import { ChevronDown, Download } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

export interface OutputEntry {
  readonly label: string;
  /** Why the entry cannot be used, or null when it can. */
  readonly disabledReason: string | null;
  readonly run: () => void;
}

export function MergeOutputMenu({ entries }: { entries: readonly OutputEntry[] }) {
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
    <div className="kv-merge-menu" ref={root}>
      <button
        type="button"
        className="kv-merge-button"
        title="マージ結果をコピーまたはダウンロード"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <Download size={14} aria-hidden="true" />
        マージ結果を出力
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open && (
        <div className="kv-merge-menu-list" role="menu">
          {entries.map((entry) => (
            <button
              key={entry.label}
              type="button"
              role="menuitem"
              className="kv-merge-menu-item"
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
                <span className="kv-merge-menu-reason">{entry.disabledReason}</span>
              )}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
