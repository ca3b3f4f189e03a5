import type { MovedBlock } from './textDiffTypes';

// Which moved block a line belongs to, and how a block is named in words:
// shared by the diff view, the report and the summary prompt, so all three
// say the same thing about the same block.

export interface MovedLineLookup {
  /** Index into the blocks of the block holding the 1-based line, or −1. */
  readonly left: (lineNo: number | null) => number;
  readonly right: (lineNo: number | null) => number;
}

function sideIndex(blocks: readonly MovedBlock[], side: 'left' | 'right') {
  let last = 0;
  for (const block of blocks)
    last = Math.max(last, side === 'left' ? block.leftEnd : block.rightEnd);
  const index = new Int32Array(last + 1).fill(-1);
  blocks.forEach((block, i) => {
    const [from, to] =
      side === 'left' ? [block.leftStart, block.leftEnd] : [block.rightStart, block.rightEnd];
    index.fill(i, from, to + 1);
  });
  return (lineNo: number | null) =>
    lineNo === null || lineNo >= index.length ? -1 : (index[lineNo] as number);
}

export function movedLineLookup(blocks: readonly MovedBlock[] | undefined): MovedLineLookup {
  const list = blocks ?? [];
  return { left: sideIndex(list, 'left'), right: sideIndex(list, 'right') };
}

const range = (from: number, to: number) => (from === to ? `${from}` : `${from}–${to}`);

export const MOVED_KIND_LABEL: Readonly<Record<MovedBlock['kind'], string>> = {
  moved: '移動',
  movedChanged: '移動して変更',
};

/** "左 3–9 行目 → 右 214–220 行目" */
export function movedBlockPlaces(block: MovedBlock): string {
  return `左 ${range(block.leftStart, block.leftEnd)} 行目 → 右 ${range(block.rightStart, block.rightEnd)} 行目`;
}

/** The block in one line: its places, its kind and its size. */
export function movedBlockLine(block: MovedBlock): string {
  const lines = block.leftEnd - block.leftStart + 1;
  return `${movedBlockPlaces(block)}（${MOVED_KIND_LABEL[block.kind]}、${lines} 行）`;
}
