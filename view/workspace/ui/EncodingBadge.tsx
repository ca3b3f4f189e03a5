// The encoding of a text side, with a menu to read the file again in
// another encoding when the side still has its file.

import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import type { DetectedEncoding, Side, TextEncoding } from '../model/comparisonWorkspace';
import {
  ENCODING_LABELS,
  encodingBadgeLabel,
  encodingBadgeTooltip,
  encodingMenuTitle,
  TEXT_ENCODINGS,
} from '../intake/encodingTexts';

export interface EncodingBadgeProps {
  readonly side: Side;
  readonly encoding: DetectedEncoding;
  /** Null when the side has no file to read again. */
  readonly onChange: ((encoding: TextEncoding) => void) | null;
}

export function EncodingBadge({ side, encoding, onChange }: EncodingBadgeProps) {
  const [open, setOpen] = useState(false);
  const menuId = useId();
  const wrap = useRef<HTMLSpanElement>(null);
  const label = encodingBadgeLabel(encoding);
  const tooltip = encodingBadgeTooltip(encoding, onChange !== null);

  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      if (!wrap.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    wrap.current
      ?.querySelector<HTMLElement>('[role="menuitemradio"][aria-checked="true"]')
      ?.focus();
    return () => document.removeEventListener('mousedown', close);
  }, [open]);

  if (onChange === null) {
    return (
      <span className="encoding-badge" title={tooltip}>
        {label}
      </span>
    );
  }

  const choose = (value: TextEncoding) => {
    setOpen(false);
    onChange(value);
  };

  const onMenuKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="menuitemradio"]')];
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === 'Escape') {
      event.preventDefault();
      setOpen(false);
      wrap.current?.querySelector<HTMLElement>('button')?.focus();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      items[(at + step + items.length) % items.length]?.focus();
    }
  };

  return (
    <span className="encoding-badge-wrap" ref={wrap}>
      <button
        type="button"
        className="encoding-badge is-button"
        title={tooltip}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((v) => !v)}
      >
        {label}
      </button>
      {open && (
        <div
          className="encoding-menu"
          role="menu"
          id={menuId}
          aria-label={encodingMenuTitle(side)}
          onKeyDown={onMenuKey}
        >
          <div className="encoding-menu-title" aria-hidden="true">
            {encodingMenuTitle(side)}
          </div>
          {TEXT_ENCODINGS.map((value) => (
            <button
              key={value}
              type="button"
              role="menuitemradio"
              aria-checked={value === encoding.encoding}
              className="encoding-menu-item"
              tabIndex={-1}
              onClick={() => choose(value)}
            >
              {ENCODING_LABELS[value]}
            </button>
          ))}
        </div>
      )}
    </span>
  );
}
