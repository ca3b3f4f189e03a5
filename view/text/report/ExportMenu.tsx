// The export menu of a text comparison: the two reports, printing and the
// patch, each disabled with the reason it cannot be used.

import { ChevronDown, FileOutput } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import './exportMenu.css';

export interface ExportEntry {
  readonly label: string;
  readonly disabledReason: string | null;
  readonly run: () => void;
}

export const EXPORT_LABELS = {
  html: 'HTML レポート（画面と同じ表示）',
  csv: 'CSV レポート',
  print: 'PDF / 印刷…',
  patch: '.patch (unified diff)',
} as const;

export function ExportMenu({ entries }: { entries: readonly ExportEntry[] }) {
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
    <div className="kv-export" ref={root}>
      <button
        type="button"
        className="kv-export-button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <FileOutput size={14} aria-hidden="true" />
        エクスポート
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open && (
        <div className="kv-export-list" role="menu" aria-label="エクスポート">
          {entries.map((entry) => (
            <button
              key={entry.label}
              type="button"
              role="menuitem"
              className="kv-export-item"
              disabled={entry.disabledReason !== null}
              title={entry.disabledReason ?? entry.label}
              onClick={() => {
                setOpen(false);
                entry.run();
              }}
            >
              <span>{entry.label}</span>
              {entry.disabledReason !== null && (
                <span className="kv-export-reason">{entry.disabledReason}</span>
              )}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
