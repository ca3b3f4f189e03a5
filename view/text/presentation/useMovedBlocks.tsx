// Moved blocks on the text diff screen, as decorations of its rows: their
// colour in both panes (and, in the unified view, the "移動元" marker at the
// old place), the gutter link at each place's first line that jumps to the
// other place and marks both, and the side-by-side panel of a block and its
// counterpart.

import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { TextDiffResult } from '../textDiffTypes';
import type { Side } from './diffSides';
import { MovedBlockCompare } from './MovedBlockCompare';
import { MovedBlockLink } from './MovedBlockLink';
import {
  counterpartLine,
  isMovedOrigin,
  movedBlockOf,
  movedJumpAnnouncement,
  movedRowClass,
  movedView,
  shownSide,
  startsMovedBlock,
  type MovedView,
} from './movedRows';
import type { ScreenDecorations } from './screenDecorations';
import './movedBlocks.css';

export interface MovedBlocksInput {
  readonly result: TextDiffResult;
  readonly base: ScreenDecorations | undefined;
  /** Brings a side's line into view (opening its fold); false when it is not there. */
  readonly reveal: (side: Side, line: number) => boolean;
  readonly announce: (text: string) => void;
  readonly ignoreWhitespace: boolean;
  readonly showWhitespace: boolean;
}

export interface MovedBlocks {
  readonly view: MovedView | null;
  readonly decorations: ScreenDecorations | undefined;
  /** The side-by-side panel while it is open, else null. */
  readonly panel: ReactNode;
}

interface Chosen {
  readonly view: MovedView | null;
  readonly index: number;
}

export function useMovedBlocks(input: MovedBlocksInput): MovedBlocks {
  const { result, base, announce } = input;
  // The owner's reveal is a new function on every render; the links keep one.
  const reveal = useRef(input.reveal);
  useLayoutEffect(() => {
    reveal.current = input.reveal;
  });
  const view = useMemo(() => movedView(result.movedBlocks), [result.movedBlocks]);
  // Both belong to one result's blocks; a new result starts with neither.
  const [marked, setMarked] = useState<Chosen | null>(null);
  const [compared, setCompared] = useState<Chosen | null>(null);
  const markedIndex = marked !== null && marked.view === view ? marked.index : null;
  const comparedIndex = compared !== null && compared.view === view ? compared.index : null;

  const jump = useCallback(
    (index: number, from: Side) => {
      const block = view?.blocks[index];
      if (block === undefined) return;
      const to: Side = from === 'left' ? 'right' : 'left';
      setMarked({ view, index });
      if (reveal.current(to, counterpartLine(block, from))) {
        announce(movedJumpAnnouncement(block, to));
      }
    },
    [view, announce],
  );
  const compare = useCallback((index: number) => setCompared({ view, index }), [view]);

  const decorations = useMemo<ScreenDecorations | undefined>(() => {
    if (view === null) return base;
    return {
      ...base,
      gutter: (side, row) => {
        const own = base?.gutter?.(side, row);
        // In the unified view both gutter cells ask; the link goes beside the line shown.
        const shown = row.side === null || shownSide(row, null) === side;
        if (!shown || !startsMovedBlock(view, row, side)) return own;
        const index = movedBlockOf(view, row, side);
        return (
          <>
            {own}
            <MovedBlockLink
              block={view.blocks[index]!}
              index={index}
              side={side}
              origin={isMovedOrigin(view, row, row.side === null ? side : null)}
              onJump={jump}
              onCompare={compare}
            />
          </>
        );
      },
      rowClass: (row, pane) => {
        const classes = [
          base?.rowClass?.(row, pane),
          movedRowClass(view, row, pane, markedIndex),
          isMovedOrigin(view, row, pane) ? 'kv-moved-origin' : undefined,
          // The first line of a place makes room for the link beside it.
          startsMovedBlock(view, row, shownSide(row, pane)) ? 'kv-moved-start' : undefined,
        ].filter((c) => c !== undefined && c !== '');
        return classes.length === 0 ? undefined : classes.join(' ');
      },
    };
  }, [view, base, markedIndex, jump, compare]);

  const block = comparedIndex === null ? undefined : view?.blocks[comparedIndex];
  const panel =
    block === undefined ? null : (
      <MovedBlockCompare
        result={result}
        block={block}
        ignoreWhitespace={input.ignoreWhitespace}
        showWhitespace={input.showWhitespace}
        onClose={() => setCompared(null)}
      />
    );
  return { view, decorations, panel };
}
