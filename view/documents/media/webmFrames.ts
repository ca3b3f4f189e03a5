// The video frames of a Matroska or WebM file, as a list: where each frame's bytes are, when it
// is shown and whether it can be decoded on its own. The engine's player cannot seek a live
// recording (no length in its header, no index of its clusters) past the length it guessed from
// the first bytes it read; the frame at any other time is decoded from this list instead.

import { EBML, ebmlUint, vint } from './ebml';

const ID = {
  trackNumber: 0xd7,
  codecId: 0x86,
  codecPrivate: 0x63a2,
  video: 0xe0,
  pixelWidth: 0xb0,
  pixelHeight: 0xba,
  referenceBlock: 0xfb,
  cues: 0x1c53bb6b,
  tags: 0x1254c367,
  chapters: 0x1043a770,
  attachments: 0x1941a469,
  seekHead: 0x114d9b74,
};

/** The elements that end a cluster whose size was left unknown: the next top-level element. */
const TOP_LEVEL = new Set([
  EBML.cluster,
  EBML.info,
  EBML.tracks,
  ID.cues,
  ID.tags,
  ID.chapters,
  ID.attachments,
  ID.seekHead,
]);

const VIDEO_TRACK = 1;

export interface WebmFrame {
  /** Seconds from the start of the file. */
  readonly time: number;
  readonly key: boolean;
  readonly offset: number;
  readonly size: number;
}

export interface WebmVideo {
  /** The Matroska codec id, e.g. `V_VP8`. */
  readonly codecId: string;
  readonly codecPrivate: Uint8Array | null;
  readonly width: number;
  readonly height: number;
  /** In the order they are stored, which is the order they are decoded in. */
  readonly frames: readonly WebmFrame[];
}

interface Head {
  readonly id: number;
  readonly body: number;
  /** Null when the size is unknown (a live recording's segment and clusters). */
  readonly end: number | null;
}

function head(b: Uint8Array, at: number): Head | null {
  const id = vint(b, at, true);
  const size = id && vint(b, at + id.length, false);
  if (!id || !size) return null;
  const body = at + id.length + size.length;
  return { id: id.value, body, end: size.allOnes ? null : body + size.value };
}

/** The children of `from`..`to`, each cut to the bytes there are. */
function* children(b: Uint8Array, from: number, to: number): Generator<Head & { end: number }> {
  let at = from;
  while (at < to) {
    const h = head(b, at);
    if (!h || h.end === null) return;
    yield { ...h, end: Math.min(h.end, to) };
    at = h.end;
  }
}

const uint = (b: Uint8Array, h: { id: number; body: number; end: number }) =>
  ebmlUint(b, { id: h.id, start: h.body, body: h.body, end: h.end, unknownSize: false });

const text = (b: Uint8Array, h: { body: number; end: number }) =>
  String.fromCharCode(...b.subarray(h.body, h.end)).replace(/\0+$/u, '');

interface Track {
  number: number;
  codecId: string;
  codecPrivate: Uint8Array | null;
  width: number;
  height: number;
}

function videoTrack(b: Uint8Array, from: number, to: number): Track | null {
  for (const entry of children(b, from, to)) {
    if (entry.id !== EBML.trackEntry) continue;
    const track: Track = { number: 0, codecId: '', codecPrivate: null, width: 0, height: 0 };
    let type = 0;
    for (const e of children(b, entry.body, entry.end)) {
      if (e.id === ID.trackNumber) track.number = uint(b, e);
      else if (e.id === EBML.trackType) type = uint(b, e);
      else if (e.id === ID.codecId) track.codecId = text(b, e);
      else if (e.id === ID.codecPrivate) track.codecPrivate = b.slice(e.body, e.end);
      else if (e.id === ID.video) {
        for (const v of children(b, e.body, e.end)) {
          if (v.id === ID.pixelWidth) track.width = uint(b, v);
          else if (v.id === ID.pixelHeight) track.height = uint(b, v);
        }
      }
    }
    if (type === VIDEO_TRACK && track.number > 0) return track;
  }
  return null;
}

/**
 * The video track of a Matroska or WebM file and its frames; null when the bytes are no such
 * file or hold no video. Frames cut off by the end of the file are left out.
 */
export function readWebmVideo(b: Uint8Array): WebmVideo | null {
  const ebml = head(b, 0);
  if (ebml?.id !== EBML.header || ebml.end === null) return null;
  const segment = head(b, ebml.end);
  if (segment?.id !== EBML.segment) return null;
  const segmentEnd = Math.min(segment.end ?? b.length, b.length);
  let scale = 1_000_000;
  let track: Track | null = null;
  const frames: WebmFrame[] = [];
  let clusterTime = 0;
  let inCluster = false;
  let clusterEnd = segmentEnd;

  const block = (from: number, to: number, key: boolean) => {
    const number = vint(b, from, false);
    if (!number || track === null || number.value !== track.number) return;
    const at = from + number.length;
    if (at + 3 > to) return;
    const relative = (((b[at]! << 8) | b[at + 1]!) << 16) >> 16;
    const flags = b[at + 2]!;
    // Laced blocks carry several frames; video is written one frame a block.
    if ((flags & 0x06) !== 0) return;
    frames.push({
      time: ((clusterTime + relative) * scale) / 1e9,
      key,
      offset: at + 3,
      size: to - (at + 3),
    });
  };

  let at = segment.body;
  while (at < segmentEnd) {
    if (inCluster && at >= clusterEnd) inCluster = false;
    const h = head(b, at);
    if (!h) break;
    if (inCluster && TOP_LEVEL.has(h.id)) inCluster = false;
    if (h.id === EBML.cluster) {
      inCluster = true;
      clusterEnd = Math.min(h.end ?? segmentEnd, segmentEnd);
      at = h.body;
      continue;
    }
    if (h.end === null) break;
    // A frame cut short by the end of the file is left out.
    if (h.end > b.length) break;
    if (h.id === EBML.info) {
      for (const e of children(b, h.body, h.end))
        if (e.id === EBML.timecodeScale) scale = uint(b, e);
    } else if (h.id === EBML.tracks) {
      track = videoTrack(b, h.body, h.end);
    } else if (inCluster && h.id === EBML.clusterTimecode) {
      clusterTime = uint(b, { ...h, end: h.end });
    } else if (inCluster && h.id === EBML.simpleBlock) {
      const flagsAt = h.body + (vint(b, h.body, false)?.length ?? 0) + 2;
      block(h.body, h.end, ((b[flagsAt] ?? 0) & 0x80) !== 0);
    } else if (inCluster && h.id === EBML.blockGroup) {
      let body: { body: number; end: number } | null = null;
      let referenced = false;
      for (const e of children(b, h.body, h.end)) {
        if (e.id === EBML.block) body = e;
        else if (e.id === ID.referenceBlock) referenced = true;
      }
      if (body) block(body.body, body.end, !referenced);
    }
    at = h.end;
  }
  if (track === null) return null;
  const { codecId, codecPrivate, width, height } = track;
  return { codecId, codecPrivate, width, height, frames };
}

/**
 * The frames to decode, in order, for the picture shown at `seconds`: from the last frame that
 * decodes on its own up to the last frame shown by then (the first frame, before the first one
 * is shown). For codecs whose frames are stored in the order they are shown (VP8, VP9, AV1).
 * Empty when no frame by then decodes on its own.
 */
export function framesToShow(video: WebmVideo, seconds: number): readonly WebmFrame[] {
  const { frames } = video;
  if (frames.length === 0) return [];
  // Times are kept to the millisecond in the file; a hair of slack keeps a frame's own time on it.
  let shown = 0;
  for (let i = 0; i < frames.length; i++) if (frames[i]!.time <= seconds + 1e-6) shown = i;
  let key = shown;
  while (key > 0 && !frames[key]!.key) key--;
  if (!frames[key]!.key) return [];
  return frames.slice(key, shown + 1);
}
