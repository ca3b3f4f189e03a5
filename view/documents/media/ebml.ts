// The element structure of Matroska and WebM files: variable-length integers, elements and the
// cluster walk that finds where the last frame ends in a file whose header gives no duration
// (a live recording, written without going back to fill the length in).

export const EBML = {
  header: 0x1a45dfa3,
  segment: 0x18538067,
  info: 0x1549a966,
  tracks: 0x1654ae6b,
  cluster: 0x1f43b675,
  timecodeScale: 0x2ad7b1,
  duration: 0x4489,
  trackEntry: 0xae,
  trackType: 0x83,
  audio: 0xe1,
  samplingFrequency: 0xb5,
  channels: 0x9f,
  clusterTimecode: 0xe7,
  simpleBlock: 0xa3,
  blockGroup: 0xa0,
  block: 0xa1,
  blockDuration: 0x9b,
};

export interface Element {
  readonly id: number;
  /** Where its id begins. */
  readonly start: number;
  readonly body: number;
  /** The end of the element, or of its parent when its size is unknown. */
  readonly end: number;
  readonly unknownSize: boolean;
}

export function vint(
  b: Uint8Array,
  at: number,
  keepMarker: boolean,
): { value: number; length: number; allOnes: boolean } | null {
  const first = b[at];
  if (first === undefined || first === 0) return null;
  const length = Math.clz32(first) - 23;
  if (at + length > b.length) return null;
  let value = keepMarker ? first : first & (0xff >> length);
  let allOnes = value === 0xff >> length;
  for (let i = 1; i < length; i++) {
    value = value * 256 + b[at + i]!;
    if (b[at + i] !== 0xff) allOnes = false;
  }
  return { value, length, allOnes: !keepMarker && allOnes };
}

export function* elements(b: Uint8Array, from: number, to: number): Generator<Element> {
  let at = from;
  while (at < to) {
    const id = vint(b, at, true);
    const size = id && vint(b, at + id.length, false);
    if (!id || !size) return;
    const body = at + id.length + size.length;
    const end = size.allOnes ? to : Math.min(to, body + size.value);
    yield { id: id.value, start: at, body, end, unknownSize: size.allOnes };
    if (size.allOnes) return;
    at = body + size.value;
  }
}

export function ebmlUint(b: Uint8Array, e: Element): number {
  let value = 0;
  for (let i = e.body; i < e.end; i++) value = value * 256 + b[i]!;
  return value;
}

export function ebmlFloat(b: Uint8Array, e: Element): number {
  const view = new DataView(b.buffer, b.byteOffset + e.body, e.end - e.body);
  return e.end - e.body === 4
    ? view.getFloat32(0)
    : e.end - e.body === 8
      ? view.getFloat64(0)
      : NaN;
}

/** Per track: the start of its last frame and how long that frame lasts, in timecode ticks. */
interface TrackEnd {
  last: number;
  previous: number | null;
  length: number | null;
}

/**
 * The end of the last frame, in timecode ticks, of the clusters from `from` to the end of the
 * bytes; null when they do not read as clusters up to the end (the walk started inside a
 * frame's data, or the bytes are no Matroska clusters). A frame lasts its block's duration when
 * it has one, else as long as the gap before it on its track, as players take it.
 */
export function clusterEndTicks(b: Uint8Array, from: number): number | null {
  const tracks = new Map<number, TrackEnd>();
  let clusterTime: number | null = null;
  const frame = (at: number, to: number, length: number | null) => {
    const track = vint(b, at, false);
    if (!track || clusterTime === null || at + track.length + 2 > to) return false;
    const relative = (((b[at + track.length]! << 8) | b[at + track.length + 1]!) << 16) >> 16;
    const time = clusterTime + relative;
    const seen = tracks.get(track.value);
    if (!seen) tracks.set(track.value, { last: time, previous: null, length });
    else if (time >= seen.last) {
      seen.previous = seen.last;
      seen.last = time;
      seen.length = length;
    }
    return true;
  };
  let at = from;
  while (at < b.length) {
    const id = vint(b, at, true);
    const size = id && vint(b, at + id.length, false);
    if (!id || !size) return null;
    const body = at + id.length + size.length;
    if (id.value === EBML.cluster) {
      // Its children follow; a cluster begins with its timecode.
      const first = vint(b, body, true);
      if (first?.value !== EBML.clusterTimecode) return null;
      at = body;
      continue;
    }
    if (size.allOnes) return null;
    const end = body + size.value;
    // The last element may be cut short: a recording stopped while it was being written.
    const to = Math.min(end, b.length);
    if (id.value === EBML.clusterTimecode) {
      clusterTime = ebmlUint(b, { id: id.value, start: at, body, end: to, unknownSize: false });
    } else if (id.value === EBML.simpleBlock) {
      if (!frame(body, to, null)) return null;
    } else if (id.value === EBML.blockGroup) {
      let block: Element | null = null;
      let length: number | null = null;
      for (const e of elements(b, body, to)) {
        if (e.id === EBML.block) block = e;
        else if (e.id === EBML.blockDuration) length = ebmlUint(b, e);
      }
      if (block && !frame(block.body, block.end, length)) return null;
    }
    at = end;
  }
  let endTicks: number | null = null;
  for (const t of tracks.values()) {
    const length = t.length ?? (t.previous === null ? 0 : t.last - t.previous);
    endTicks = Math.max(endTicks ?? 0, t.last + length);
  }
  return endTicks;
}

const CLUSTER_ID = [0x1f, 0x43, 0xb6, 0x75];

/**
 * The end of the last frame in a file's tail, in timecode ticks: from the earliest cluster in
 * the tail whose walk reads to the end. Null when none does (the tail is too short to hold a
 * whole cluster start, or the file is no Matroska file).
 */
export function tailEndTicks(tail: Uint8Array): number | null {
  for (let at = 0; at + 4 <= tail.length; at++) {
    if (
      tail[at] === CLUSTER_ID[0] &&
      tail[at + 1] === CLUSTER_ID[1] &&
      tail[at + 2] === CLUSTER_ID[2] &&
      tail[at + 3] === CLUSTER_ID[3]
    ) {
      const end = clusterEndTicks(tail, at);
      if (end !== null) return end;
    }
  }
  return null;
}
