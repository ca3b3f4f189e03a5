// The diff screen both engines draw through: banners, the bar with the
// counter, stepping, search and view options, the search bar, the panes, the
// diff map and the change list, over one RowSource.
//
// Extension points, for features built on the screen:
// - `decorations` (ScreenDecorations, screenDecorations.ts): `gutter(side,
//   row)` draws into each side's gutter cell (a copy-across button, a
//   marker), `rowClass(row, pane)` adds classes per row (a new row kind such
//   as a moved block gets its colour this way), and `paneBody(pane)` takes a
//   pane's place (an editor of that side). Rows of both sources read them.
// - `ScreenRowKind` (rowSource.ts) is open: a source may report kinds of its
//   own; `kv-diff-row--KIND` is the row's class.
// - `announcement` (from `useAnnouncer`, screenAnnouncer.ts) is the one way
//   the screen tells the reader what a step or jump did: its live region in
//   the bar says it.
// - `toolbarExtras` goes at the end of the bar, for a feature's own buttons.

import { ListTree } from 'lucide-react';
import { useState, type CSSProperties, type ReactNode } from 'react';
import { DiffBanner } from './DiffBanners';
import { DiffNavigationBar } from './DiffNavigationBar';
import type { DiffCommandTarget } from './diffCommands';
import { DiffViewToolbar } from './DiffViewToolbar';
import type { ChangeEntry, RowSource } from './rowSource';
import { CHANGE_LIST_BUTTON, ScreenChangeList } from './ScreenChangeList';
import {
  NO_DECORATIONS,
  ScreenDecorationsContext,
  type ScreenDecorations,
} from './screenDecorations';
import { isCompactRowHeight } from './viewOptions';
import './diffScreen.css';

export interface ScreenBanner {
  readonly tone: 'identical' | 'warning';
  readonly text: string;
}

export interface DiffScreenProps {
  readonly source: RowSource;
  readonly target: DiffCommandTarget;
  readonly banners: readonly ScreenBanner[];
  /** Shown before the stepping buttons instead of the "n / N" counter. */
  readonly counter?: ReactNode;
  /** After the search button: a note, the encoding, a feature's buttons. */
  readonly toolbarExtras?: ReactNode;
  /** False when the owner keeps the view options fixed. */
  readonly showOptions: boolean;
  /** The search bar while it is open, else null. */
  readonly search: ReactNode | null;
  /** The panes: the screen's body left of the map. */
  readonly panes: ReactNode;
  readonly map: ReactNode;
  /** The change the reader is on (its ordinal in the change list), or -1. */
  readonly activeChange: number;
  readonly onGoToChange: (entry: ChangeEntry) => void;
  /** What the last step or jump did, said by the screen's live region. */
  readonly announcement: string;
  readonly decorations?: ScreenDecorations;
  readonly wrapped: boolean;
  readonly className?: string;
  readonly rootProps?: Readonly<Record<`data-${string}`, string | number>>;
}

/** The gutter holds the largest line number of either side, and never less than four digits. */
export function gutterWidth(maxLineNumber: number): string {
  return `${Math.max(4, String(Math.max(0, Math.floor(maxLineNumber))).length)}ch`;
}

export function DiffScreen(props: DiffScreenProps) {
  const { source, target } = props;
  const [listOpen, setListOpen] = useState(false);
  const rowHeight = target.options.rowHeight;
  const classes = [
    'kv-diff-view',
    'kv-screen',
    isCompactRowHeight(rowHeight) ? 'is-compact' : '',
    props.wrapped ? 'is-wrapped' : '',
    props.className ?? '',
  ].filter((c) => c !== '');
  const style = {
    ['--kv-diff-row-height' as string]: `${rowHeight}px`,
    ['--kv-diff-gutter-width' as string]: gutterWidth(source.maxLineNumber),
  } as CSSProperties;
  return (
    <ScreenDecorationsContext.Provider value={props.decorations ?? NO_DECORATIONS}>
      <div className={classes.join(' ')} style={style} {...props.rootProps}>
        <div className="kv-diff-header">
          {props.banners.map((banner) => (
            <DiffBanner key={banner.text} tone={banner.tone} text={banner.text} />
          ))}
          <DiffNavigationBar target={target} counter={props.counter}>
            <button
              type="button"
              className="kv-diff-icon-button"
              title={CHANGE_LIST_BUTTON}
              aria-label={CHANGE_LIST_BUTTON}
              aria-pressed={listOpen}
              onClick={() => setListOpen((open) => !open)}
            >
              <ListTree size={16} aria-hidden="true" />
            </button>
            <span className="kv-screen-announcer" role="status" aria-live="polite">
              {props.announcement}
            </span>
            {props.toolbarExtras}
            {props.showOptions && (
              <>
                <span className="toolbar-spacer" />
                <DiffViewToolbar target={target} lacks={source.lacks} />
              </>
            )}
          </DiffNavigationBar>
          {props.search}
        </div>
        <div className="kv-diff-body">
          <div className="kv-diff-panes">{props.panes}</div>
          {props.map}
          {listOpen && (
            <ScreenChangeList
              source={source}
              activeOrdinal={props.activeChange}
              onGo={props.onGoToChange}
            />
          )}
        </div>
      </div>
    </ScreenDecorationsContext.Provider>
  );
}
