// The gutter's link at the first line of a moved block, on each side: the
// icon and "移動（→ 214 行目）" jump to the block's other place and mark both;
// the second button opens the two places side by side.

import { ArrowUpDown, Columns2 } from 'lucide-react';
import type { MovedBlock } from '../textDiffTypes';
import type { Side } from './diffSides';
import { movedGutterLabel, movedGutterTitle, movedOriginLabel } from './movedRows';

export const SIDE_BY_SIDE_LABEL = '移動を並べて表示';

export interface MovedBlockLinkProps {
  readonly block: MovedBlock;
  readonly index: number;
  readonly side: Side;
  /** The unified view's marker at the block's old place. */
  readonly origin?: boolean;
  readonly onJump: (index: number, side: Side) => void;
  readonly onCompare: (index: number) => void;
}

export function MovedBlockLink(props: MovedBlockLinkProps) {
  const { block, index, side, onJump, onCompare } = props;
  return (
    <span className="kv-moved-link">
      <button
        type="button"
        className="kv-moved-jump"
        title={movedGutterTitle(block, side)}
        aria-label={movedGutterTitle(block, side)}
        data-moved-block={index}
        onClick={(event) => {
          event.stopPropagation();
          onJump(index, side);
        }}
      >
        <ArrowUpDown size={12} aria-hidden="true" />
        <span>{props.origin ? movedOriginLabel(block) : movedGutterLabel(block, side)}</span>
      </button>
      <button
        type="button"
        className="kv-moved-compare"
        title={SIDE_BY_SIDE_LABEL}
        aria-label={SIDE_BY_SIDE_LABEL}
        onClick={(event) => {
          event.stopPropagation();
          onCompare(index);
        }}
      >
        <Columns2 size={12} aria-hidden="true" />
      </button>
    </span>
  );
}
