// The length of a Matroska or WebM video whose header gives none (a live recording, written
// without going back to fill its length in): the media element then reports an unbounded
// duration and, as its seekable end, only what it has read so far. The length is where the last
// frame ends, found by walking the clusters at the end of the file; only the file's first and
// last bytes are read.

import { clusterEndTicks, tailEndTicks } from './ebml';
import { readMatroskaLength } from './mediaHeader';

const HEAD_BYTES = 256 * 1024;
/** Tails tried in turn: a cluster of a live recording is a few seconds of frames. */
const TAIL_BYTES = [1, 8, 32].map((mb) => mb * 1024 * 1024);

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());

/**
 * Seconds from the start to the end of the last frame of a recording whose header gives no
 * length; null for one whose header gives it (the element reads that itself) and for files that
 * do not say.
 */
export async function matroskaDurationSec(file: Blob): Promise<number | null> {
  const head = await bytesOf(file.slice(0, HEAD_BYTES));
  const length = readMatroskaLength(head);
  if (!length) return null;
  const seconds = (ticks: number | null) =>
    ticks === null || !(ticks > 0) ? null : (ticks * length.scale) / 1e9;
  if (length.ticks !== null) return null;
  if (file.size <= HEAD_BYTES) {
    return length.firstCluster === null
      ? null
      : seconds(clusterEndTicks(head, length.firstCluster));
  }
  for (const size of TAIL_BYTES) {
    const from = Math.max(0, file.size - size);
    const tail = await bytesOf(file.slice(from));
    const ticks = tailEndTicks(tail);
    if (ticks !== null) return seconds(ticks);
    if (from === 0) break;
  }
  return null;
}
