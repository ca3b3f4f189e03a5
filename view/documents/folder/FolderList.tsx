// The listed rows, drawn a window at a time and read from the engine a page
// at a time as the window reaches them; stepped with the arrow keys.

import { FileMinus, FilePlus, FileDiff, FileCheck } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { NativeFolderRow } from '../../native/folderSchemas';
import { STATUS_LABELS, type FolderEntryStatus } from './folderTypes';
import type { FolderRows } from './useFolderRows';

const STATUS_ICONS: Record<FolderEntryStatus, typeof FileDiff> = {
  different: FileDiff,
  same: FileCheck,
  'left-only': FileMinus,
  'right-only': FilePlus,
};

const ROW_PX = 30;

export function FolderList({
  rows,
  hasResult,
  selectedIndex,
  onSelect,
  initialTop,
  onScrolled,
  marked,
  onMenu,
}: {
  rows: FolderRows;
  hasResult: boolean;
  selectedIndex: number | null;
  /** With the keys held: Shift marks a run of rows, Ctrl adds or removes one. */
  onSelect: (index: number, row: NativeFolderRow, keys: { shift: boolean; ctrl: boolean }) => void;
  initialTop: number;
  onScrolled: (top: number) => void;
  /** Whether the row at a place is marked for an action. */
  marked?: (index: number) => boolean;
  /** Opens the rows' context menu at a point of the window. */
  onMenu?: (index: number, row: NativeFolderRow, point: { x: number; y: number }) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(initialTop);
  const [startTop] = useState(initialTop);
  const latestScrolled = useRef(onScrolled);
  useEffect(() => {
    latestScrolled.current = onScrolled;
  });
  const [height, setHeight] = useState(600);
  const total = hasResult ? (rows.total ?? 0) : 0;
  // The scroller exists only while there are rows; it is measured when it appears.
  const hasRows = total > 0;
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTop = startTop;
    const measure = () => {
      setTop(element.scrollTop);
      setHeight(element.clientHeight || 600);
    };
    measure();
    element.addEventListener('scroll', measure, { passive: true });
    return () => {
      element.removeEventListener('scroll', measure);
      latestScrolled.current(element.scrollTop);
    };
  }, [startTop, hasRows]);
  useEffect(() => {
    const element = scroller.current;
    if (!element || selectedIndex === null) return;
    const y = selectedIndex * ROW_PX;
    if (y < element.scrollTop) element.scrollTop = y;
    else if (y + ROW_PX > element.scrollTop + element.clientHeight) {
      element.scrollTop = y + ROW_PX - element.clientHeight;
    }
  }, [selectedIndex]);
  const first = Math.max(0, Math.floor(top / ROW_PX) - 5);
  const last = Math.min(total, Math.ceil((top + height) / ROW_PX) + 5);
  const { want } = rows;
  useEffect(() => {
    want(first, last);
  }, [want, first, last]);

  if (total === 0) {
    return (
      <p className="folder-empty">
        {hasResult && rows.total !== null
          ? 'このフィルタに一致するファイルはありません。'
          : '左右のフォルダを選択して比較を実行すると、ここにファイル一覧が表示されます。'}
      </p>
    );
  }
  const shown: React.ReactNode[] = [];
  for (let at = first; at < last; at++) {
    const row = rows.rowAt(at);
    if (!row) {
      shown.push(
        <div
          key={`pending-${at}`}
          className="folder-row folder-row--pending"
          style={{ top: at * ROW_PX }}
        >
          <span className="folder-row-name">…</span>
        </div>,
      );
      continue;
    }
    const Icon = STATUS_ICONS[row.status];
    shown.push(
      <div
        key={`${at}:${row.path}`}
        id={`folder-row-${at}`}
        role="option"
        aria-selected={marked ? marked(at) : at === selectedIndex}
        className={`folder-row folder-row--${row.status}${row.changed ? ' folder-row--changed' : ''}${at === selectedIndex ? ' folder-row--current' : ''}`}
        style={{ top: at * ROW_PX }}
        onClick={(event) =>
          onSelect(at, row, { shift: event.shiftKey, ctrl: event.ctrlKey || event.metaKey })
        }
        onContextMenu={(event) => {
          if (!onMenu) return;
          event.preventDefault();
          onMenu(at, row, { x: event.clientX, y: event.clientY });
        }}
      >
        <Icon size={14} aria-hidden="true" />
        <span className="folder-row-name" title={row.path}>
          {row.path}
          {row.kind === 'folder' ? '/' : ''}
        </span>
        {row.changed && <span className="folder-row-changed">変更</span>}
        <span className="folder-row-status">{STATUS_LABELS[row.status]}</span>
      </div>,
    );
  }
  return (
    <div
      className="folder-list"
      ref={scroller}
      role="listbox"
      aria-label="比較したファイル"
      tabIndex={0}
      aria-multiselectable={marked ? true : undefined}
      aria-activedescendant={selectedIndex !== null ? `folder-row-${selectedIndex}` : undefined}
      onKeyDown={(event) => {
        const current = selectedIndex !== null ? rows.rowAt(selectedIndex) : undefined;
        if (onMenu && (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey))) {
          if (selectedIndex === null || !current) return;
          event.preventDefault();
          const box = document
            .getElementById(`folder-row-${selectedIndex}`)
            ?.getBoundingClientRect();
          onMenu(selectedIndex, current, { x: (box?.left ?? 0) + 24, y: box?.bottom ?? 0 });
          return;
        }
        if (event.key === ' ' && (event.ctrlKey || event.metaKey) && marked) {
          if (selectedIndex === null || !current) return;
          event.preventDefault();
          onSelect(selectedIndex, current, { shift: false, ctrl: true });
          return;
        }
        if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
        event.preventDefault();
        const next = Math.min(
          total - 1,
          Math.max(0, (selectedIndex ?? -1) + (event.key === 'ArrowDown' ? 1 : -1)),
        );
        const row = rows.rowAt(next);
        if (row) onSelect(next, row, { shift: event.shiftKey, ctrl: false });
        else rows.want(next, next + 1);
      }}
    >
      <div style={{ height: total * ROW_PX, position: 'relative' }}>{shown}</div>
    </div>
  );
}
