// The rows of one native result that the view holds at a time. Rows come in
// blocks of BLOCK_ROWS positions, read when they scroll near the screen and
// dropped once they are far from it, so the page never holds more than a
// few blocks however long the result is.
//
// A block may take more than one page read: the engine ends a page early when
// its rows grow past its byte budget, and the block then continues from where
// that page ended.

import { readPage } from './nativeChecks';
import type { DiffPageRow as NativeRow, Layout as NativeLayout } from './nativeCommands';

export const BLOCK_ROWS = 500;
/** Blocks kept on each side of the visible range. */
export const KEEP_BLOCKS = 2;

export type PageReader = (start: number, limit: number) => Promise<unknown>;

interface Block {
  rows: NativeRow[] | null;
  /** Set when the block failed; the cache then reports the error. */
  error: unknown;
  loading: boolean;
}

export class NativeRowCache {
  private readonly blocks = new Map<number, Block>();
  private readonly listeners = new Set<() => void>();
  private version = 0;
  private failure: unknown = null;
  private disposed = false;
  private wanted: readonly [number, number] = [0, -1];

  constructor(
    readonly layout: NativeLayout,
    readonly total: number,
    private readonly read: PageReader,
  ) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Bumps whenever rows arrive or are dropped. */
  getVersion = (): number => this.version;

  /** The first error of a page read, or null. */
  error(): unknown {
    return this.failure;
  }

  rowAt(position: number): NativeRow | undefined {
    const block = this.blocks.get(Math.floor(position / BLOCK_ROWS));
    return block?.rows?.[position % BLOCK_ROWS];
  }

  /** Number of rows held now. */
  heldRows(): number {
    let count = 0;
    for (const block of this.blocks.values()) count += block.rows?.length ?? 0;
    return count;
  }

  /**
   * Says which rows are on screen (inclusive); reads their blocks and their
   * neighbours and drops blocks further away.
   */
  show(first: number, last: number): void {
    if (this.disposed || this.total === 0) return;
    const from = Math.max(0, Math.min(first, this.total - 1));
    const to = Math.max(from, Math.min(last, this.total - 1));
    this.wanted = [from, to];
    const firstBlock = Math.floor(from / BLOCK_ROWS);
    const lastBlock = Math.floor(to / BLOCK_ROWS);
    let dropped = false;
    for (const index of [...this.blocks.keys()]) {
      if (index < firstBlock - KEEP_BLOCKS || index > lastBlock + KEEP_BLOCKS) {
        this.blocks.delete(index);
        dropped = true;
      }
    }
    if (dropped) this.bump();
    // Visible blocks first, then one neighbour on each side ahead of the scroll.
    const order = [];
    for (let b = firstBlock; b <= lastBlock; b += 1) order.push(b);
    order.push(lastBlock + 1, firstBlock - 1);
    for (const index of order) this.ensure(index);
  }

  /** True when every row of the last `show` range is held. */
  isShowingAll(): boolean {
    const [from, to] = this.wanted;
    for (let b = Math.floor(from / BLOCK_ROWS); b <= Math.floor(to / BLOCK_ROWS); b += 1) {
      if (!this.blocks.get(b)?.rows) return false;
    }
    return true;
  }

  dispose(): void {
    this.disposed = true;
    this.blocks.clear();
    this.listeners.clear();
  }

  private ensure(index: number): void {
    const start = index * BLOCK_ROWS;
    if (index < 0 || start >= this.total || this.blocks.has(index)) return;
    const block: Block = { rows: null, error: null, loading: true };
    this.blocks.set(index, block);
    void this.load(index, block);
  }

  private async load(index: number, block: Block): Promise<void> {
    const start = index * BLOCK_ROWS;
    const end = Math.min(this.total, start + BLOCK_ROWS);
    const rows: NativeRow[] = [];
    try {
      let at = start;
      while (at < end) {
        const page = readPage(await this.read(at, end - at), at, this.total);
        if (this.disposed || this.blocks.get(index) !== block) return;
        const take = page.rows.slice(0, end - at);
        rows.push(...take);
        at += take.length;
      }
      block.rows = rows;
    } catch (error) {
      if (this.disposed || this.blocks.get(index) !== block) return;
      block.error = error;
      this.failure ??= error;
    } finally {
      block.loading = false;
    }
    this.bump();
  }

  private bump(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}
