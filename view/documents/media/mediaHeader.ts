// What a sound file says about itself: its sample rate, channel count and duration, read from
// the container's own header. The window's audio facility hands back samples resampled to its
// own output rate, so the decoded track cannot tell a 48 kHz file from a 44.1 kHz one.

export type ContainerFormat = 'wav' | 'flac' | 'ogg' | 'mp3' | 'aac' | 'mp4' | 'webm';

export interface ContainerFacts {
  readonly format: ContainerFormat;
  /** Hz as the file stores its samples, or null when the header does not say. */
  readonly sampleRate: number | null;
  readonly channels: number | null;
  /** Seconds, or null when the header does not say (a recording without an index). */
  readonly durationSec: number | null;
}

const u16be = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const u16le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const u32be = (b: Uint8Array, at: number) =>
  ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;
const u32le = (b: Uint8Array, at: number) =>
  (b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24)) >>> 0;
const u64be = (b: Uint8Array, at: number) => u32be(b, at) * 2 ** 32 + u32be(b, at + 4);
const tag = (b: Uint8Array, at: number, length = 4) =>
  at + length <= b.length ? String.fromCharCode(...b.subarray(at, at + length)) : '';

const positive = (n: number) => (Number.isFinite(n) && n > 0 ? n : null);

function facts(
  format: ContainerFormat,
  sampleRate: number | null,
  channels: number | null,
  durationSec: number | null,
): ContainerFacts {
  return {
    format,
    sampleRate: sampleRate === null ? null : positive(sampleRate),
    channels: channels === null ? null : positive(channels),
    durationSec:
      durationSec === null
        ? null
        : Number.isFinite(durationSec) && durationSec >= 0
          ? durationSec
          : null,
  };
}

import { clusterEndTicks, EBML, ebmlFloat, ebmlUint, elements, type Element } from './ebml';

// --- WAV -------------------------------------------------------------------------------------

function readWav(b: Uint8Array): ContainerFacts | null {
  let at = 12;
  let rate: number | null = null;
  let channels: number | null = null;
  let blockAlign = 0;
  while (at + 8 <= b.length) {
    const id = tag(b, at);
    const size = u32le(b, at + 4);
    const body = at + 8;
    if (id === 'fmt ' && body + 16 <= b.length) {
      channels = u16le(b, body + 2);
      rate = u32le(b, body + 4);
      blockAlign = u16le(b, body + 12);
    } else if (id === 'data') {
      // A recorder that could not go back to write the size leaves it at zero or all ones.
      const stored = size === 0 || size === 0xffffffff ? b.length - body : size;
      const bytes = Math.min(stored, b.length - body);
      const duration = rate && blockAlign ? Math.floor(bytes / blockAlign) / rate : null;
      return facts('wav', rate, channels, duration);
    }
    at = body + size + (size & 1);
  }
  return rate === null ? null : facts('wav', rate, channels, null);
}

// --- FLAC ------------------------------------------------------------------------------------

/** STREAMINFO's rate, channels and sample count; `at` is the start of the block's body. */
function streamInfo(b: Uint8Array, at: number) {
  if (at + 18 > b.length) return null;
  const rate = (b[at + 10]! << 12) | (b[at + 11]! << 4) | (b[at + 12]! >> 4);
  const channels = ((b[at + 12]! >> 1) & 7) + 1;
  const samples = (b[at + 13]! & 0x0f) * 2 ** 32 + u32be(b, at + 14);
  return { rate, channels, samples };
}

function readFlac(b: Uint8Array, start: number): ContainerFacts | null {
  // The first metadata block is always STREAMINFO.
  if ((b[start + 4]! & 0x7f) !== 0) return null;
  const info = streamInfo(b, start + 8);
  if (!info) return null;
  // A total of zero means the encoder did not know it.
  return facts(
    'flac',
    info.rate,
    info.channels,
    info.samples > 0 ? info.samples / info.rate : null,
  );
}

// --- Ogg (Vorbis, Opus, FLAC) ------------------------------------------------------------------

const OPUS_RATE = 48000;

function oggPage(b: Uint8Array, at: number) {
  if (tag(b, at) !== 'OggS' || at + 27 > b.length) return null;
  const segments = b[at + 26]!;
  let body = 0;
  for (let s = 0; s < segments; s++) body += b[at + 27 + s] ?? 0;
  const granuleHigh = u32le(b, at + 10);
  const granule = granuleHigh === 0xffffffff ? -1 : granuleHigh * 2 ** 32 + u32le(b, at + 6);
  return {
    granule,
    serial: u32le(b, at + 14),
    data: at + 27 + segments,
    end: at + 27 + segments + body,
  };
}

/** The granule position of the stream's last page that has one. */
function lastGranule(b: Uint8Array, serial: number): number | null {
  let at = b.length - 27;
  while (at >= 0) {
    at = b.lastIndexOf(0x4f, at); // 'O' of "OggS"
    if (at < 0) break;
    const page = oggPage(b, at);
    if (page && page.serial === serial && page.granule >= 0) return page.granule;
    at--;
  }
  return null;
}

function readOgg(b: Uint8Array): ContainerFacts | null {
  const page = oggPage(b, 0);
  if (!page) return null;
  const p = page.data;
  let rate: number;
  let channels: number;
  let firstSample = 0;
  let clock: number;
  if (b[p] === 1 && tag(b, p + 1, 6) === 'vorbis') {
    channels = b[p + 11]!;
    rate = u32le(b, p + 12);
    clock = rate;
  } else if (tag(b, p, 8) === 'OpusHead') {
    channels = b[p + 9]!;
    // Opus always runs at 48 kHz; the header's "input rate" only says what the source was.
    rate = OPUS_RATE;
    clock = OPUS_RATE;
    firstSample = u16le(b, p + 10);
  } else if (b[p] === 0x7f && tag(b, p + 1, 4) === 'FLAC' && tag(b, p + 9) === 'fLaC') {
    const info = streamInfo(b, p + 17);
    if (!info) return null;
    ({ rate, channels } = info);
    clock = rate;
  } else {
    return null;
  }
  const granule = lastGranule(b, page.serial);
  const duration = granule === null ? null : Math.max(0, granule - firstSample) / clock;
  return facts('ogg', rate, channels, duration);
}

// --- MP3 and ADTS AAC ------------------------------------------------------------------------

const MPEG_RATES = [44100, 48000, 32000];
const MPEG_BITRATES: Record<string, readonly number[]> = {
  '1-1': [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
  '1-2': [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
  '1-3': [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
  '2-1': [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
  '2-2': [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
  '2-3': [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
};

interface MpegFrame {
  readonly rate: number;
  readonly channels: number;
  readonly bitrate: number;
  readonly length: number;
  readonly samples: number;
  readonly mpeg1: boolean;
}

function mpegFrame(b: Uint8Array, at: number): MpegFrame | null {
  if (at + 4 > b.length || b[at] !== 0xff || (b[at + 1]! & 0xe0) !== 0xe0) return null;
  const version = (b[at + 1]! >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const layer = 4 - ((b[at + 1]! >> 1) & 3);
  const bitrateIndex = b[at + 2]! >> 4;
  const rateIndex = (b[at + 2]! >> 2) & 3;
  if (
    version === 1 ||
    layer === 4 ||
    bitrateIndex === 0 ||
    bitrateIndex === 15 ||
    rateIndex === 3
  ) {
    return null;
  }
  const mpeg1 = version === 3;
  const rate = MPEG_RATES[rateIndex]! / (mpeg1 ? 1 : version === 2 ? 2 : 4);
  const bitrate = MPEG_BITRATES[`${mpeg1 ? 1 : 2}-${layer}`]![bitrateIndex]! * 1000;
  const padding = (b[at + 2]! >> 1) & 1;
  const samples = layer === 1 ? 384 : layer === 3 && !mpeg1 ? 576 : 1152;
  const length =
    layer === 1
      ? (Math.floor((12 * bitrate) / rate) + padding) * 4
      : Math.floor(((samples / 8) * bitrate) / rate) + padding;
  const channels = b[at + 3]! >> 6 === 3 ? 1 : 2;
  return { rate, channels, bitrate, length, samples, mpeg1 };
}

/** Skips an ID3v2 tag at the start; returns where the audio begins. */
function afterId3(b: Uint8Array): number {
  if (tag(b, 0, 3) !== 'ID3' || b.length < 10) return 0;
  const size = ((b[6]! & 127) << 21) | ((b[7]! & 127) << 14) | ((b[8]! & 127) << 7) | (b[9]! & 127);
  return 10 + size + (b[5]! & 0x10 ? 10 : 0);
}

function readMp3(b: Uint8Array, start: number): ContainerFacts | null {
  // The first frame is the one whose successor also starts where its length says.
  let at = start;
  let frame: MpegFrame | null = null;
  for (const limit = Math.min(b.length, start + 65536); at < limit; at++) {
    const candidate = mpegFrame(b, at);
    if (candidate && (at + candidate.length >= b.length || mpegFrame(b, at + candidate.length))) {
      frame = candidate;
      break;
    }
  }
  if (!frame) return null;
  // A VBR file counts its frames in a Xing (or "Info") or VBRI header inside the first frame.
  const sideInfo = frame.mpeg1 ? (frame.channels === 1 ? 17 : 32) : frame.channels === 1 ? 9 : 17;
  const xing = at + 4 + sideInfo;
  let frames: number | null = null;
  if ((tag(b, xing) === 'Xing' || tag(b, xing) === 'Info') && b[xing + 7]! & 1) {
    frames = u32be(b, xing + 8);
  } else if (tag(b, at + 36) === 'VBRI') {
    frames = u32be(b, at + 36 + 14);
  }
  if (frames !== null)
    return facts('mp3', frame.rate, frame.channels, (frames * frame.samples) / frame.rate);
  const end = tag(b, b.length - 128, 3) === 'TAG' ? b.length - 128 : b.length;
  return facts('mp3', frame.rate, frame.channels, ((end - at) * 8) / frame.bitrate);
}

const ADTS_RATES = [
  96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350,
];

function readAdts(b: Uint8Array, start: number): ContainerFacts | null {
  const first = start;
  if (b[first] !== 0xff || (b[first + 1]! & 0xf6) !== 0xf0) return null;
  const rate = ADTS_RATES[(b[first + 2]! >> 2) & 15];
  if (rate === undefined) return null;
  const channels = ((b[first + 2]! & 1) << 2) | (b[first + 3]! >> 6);
  // Every frame says its length; each holds 1024 samples per channel.
  let frames = 0;
  let at = first;
  while (at + 7 <= b.length && b[at] === 0xff && (b[at + 1]! & 0xf6) === 0xf0) {
    const length = ((b[at + 3]! & 3) << 11) | (b[at + 4]! << 3) | (b[at + 5]! >> 5);
    if (length < 7) break;
    frames += (b[at + 6]! & 3) + 1;
    at += length;
  }
  return facts('aac', rate, channels || null, (frames * 1024) / rate);
}

// --- MP4 -------------------------------------------------------------------------------------

interface Box {
  readonly type: string;
  readonly body: number;
  readonly end: number;
}

function* boxes(b: Uint8Array, from: number, to: number): Generator<Box> {
  let at = from;
  while (at + 8 <= to) {
    let size = u32be(b, at);
    const type = tag(b, at + 4);
    let body = at + 8;
    if (size === 1) {
      if (at + 16 > to) return;
      size = u64be(b, at + 8);
      body = at + 16;
    } else if (size === 0) {
      size = to - at;
    }
    if (size < body - at) return;
    const end = Math.min(to, at + size);
    yield { type, body, end };
    at = at + size;
  }
}

const child = (b: Uint8Array, box: Box, type: string, skip = 0) => {
  for (const c of boxes(b, box.body + skip, box.end)) if (c.type === type) return c;
  return null;
};

/** Length of an MPEG-4 descriptor (up to four 7-bit groups); returns [length, header size]. */
function descriptorLength(b: Uint8Array, at: number): [number, number] {
  let length = 0;
  let read = 0;
  while (read < 4) {
    const byte = b[at + read++] ?? 0;
    length = (length << 7) | (byte & 0x7f);
    if (!(byte & 0x80)) break;
  }
  return [length, read];
}

/** Rate and channels from the AAC AudioSpecificConfig inside an `esds` box, else null. */
function audioSpecificConfig(b: Uint8Array, esds: Box): { rate: number; channels: number } | null {
  let at = esds.body + 4;
  const descriptor = (expected: number) => {
    if (b[at] !== expected) return false;
    const [, header] = descriptorLength(b, at + 1);
    at += 1 + header;
    return true;
  };
  if (!descriptor(0x03)) return null;
  const flags = b[at + 2]!;
  at += 3 + (flags & 0x80 ? 2 : 0) + (flags & 0x40 ? 1 + b[at + 3]! : 0) + (flags & 0x20 ? 2 : 0);
  if (!descriptor(0x04)) return null;
  at += 13;
  if (!descriptor(0x05) || at + 2 > esds.end) return null;
  // Bits: object type (5, or 5 + 6 when 31), rate index (4, or 4 + 24 when 15), channels (4).
  let bit = at * 8;
  const read = (count: number) => {
    let value = 0;
    for (let i = 0; i < count; i++, bit++)
      value = (value << 1) | ((b[bit >> 3]! >> (7 - (bit & 7))) & 1);
    return value;
  };
  if (read(5) === 31) read(6);
  const index = read(4);
  const rate = index === 15 ? read(24) : ADTS_RATES[index];
  const channels = read(4);
  if (!rate || bit > esds.end * 8) return null;
  return { rate, channels };
}

/** The duration an edit list plays, in movie time units, or null without a plain one. */
function editedLength(b: Uint8Array, trak: Box): number | null {
  const edts = child(b, trak, 'edts');
  const elst = edts && child(b, edts, 'elst');
  if (!elst) return null;
  const v1 = b[elst.body] === 1;
  const count = u32be(b, elst.body + 4);
  let total = 0;
  for (let i = 0, at = elst.body + 8; i < count; i++, at += v1 ? 20 : 12) {
    const segment = v1 ? u64be(b, at) : u32be(b, at);
    const mediaTime = v1 ? u32be(b, at + 12) : u32be(b, at + 4);
    // An empty edit (media time −1) only delays the start; it plays no samples.
    if (mediaTime !== 0xffffffff) total += segment;
  }
  return total > 0 ? total : null;
}

function readMp4(b: Uint8Array): ContainerFacts | null {
  let moov: Box | null = null;
  for (const box of boxes(b, 0, b.length)) if (box.type === 'moov') moov = box;
  if (!moov) return null;
  const mvhd = child(b, moov, 'mvhd');
  const movieScale = mvhd ? u32be(b, mvhd.body + (b[mvhd.body] === 1 ? 20 : 12)) : 0;
  for (const trak of boxes(b, moov.body, moov.end)) {
    if (trak.type !== 'trak') continue;
    const mdia = child(b, trak, 'mdia');
    const hdlr = mdia && child(b, mdia, 'hdlr');
    if (!mdia || !hdlr || tag(b, hdlr.body + 8) !== 'soun') continue;
    const mdhd = child(b, mdia, 'mdhd');
    let duration: number | null = null;
    let timescale = 0;
    if (mdhd) {
      const v1 = b[mdhd.body] === 1;
      timescale = u32be(b, mdhd.body + (v1 ? 20 : 12));
      const units = v1 ? u64be(b, mdhd.body + 24) : u32be(b, mdhd.body + 16);
      duration = timescale > 0 ? units / timescale : null;
    }
    // The encoder's priming samples are cut by the edit list; what plays is its length.
    const edited = editedLength(b, trak);
    if (edited !== null && movieScale > 0) duration = edited / movieScale;
    const minf = child(b, mdia, 'minf');
    const stbl = minf && child(b, minf, 'stbl');
    const stsd = stbl && child(b, stbl, 'stsd');
    // The first sample entry: 8 bytes of the full box and its count, then the entry itself.
    const entryAt = stsd ? stsd.body + 8 : -1;
    if (entryAt < 0 || entryAt + 36 > b.length)
      return facts('mp4', timescale || null, null, duration);
    const entry: Box = {
      type: tag(b, entryAt + 4),
      body: entryAt + 8,
      end: entryAt + u32be(b, entryAt),
    };
    let channels = u16be(b, entryAt + 24);
    const storedRate = u32be(b, entryAt + 32) / 65536;
    // The entry's 16.16 field cannot hold rates above 65535 Hz; the track's clock then does.
    let rate = storedRate > 0 ? storedRate : timescale;
    // For AAC the entry's fields are often placeholders (two channels for a mono track); the
    // decoder's configuration is what the stream is.
    const esds = entry.type === 'mp4a' ? child(b, entry, 'esds', 28) : null;
    const config = esds && audioSpecificConfig(b, esds);
    if (config) {
      rate = config.rate;
      if (config.channels > 0) channels = config.channels;
    }
    return facts('mp4', rate || null, channels, duration);
  }
  return null;
}

// --- Matroska / WebM ---------------------------------------------------------------------------

/** What a Matroska file's header holds of its length, read from its first bytes. */
export interface MatroskaLength {
  /** Nanoseconds per timecode tick. */
  readonly scale: number;
  /** The header's duration in ticks, null when it has none (a live recording). */
  readonly ticks: number | null;
  /** Where the first cluster begins, null when the bytes end before it. */
  readonly firstCluster: number | null;
}

interface MatroskaHeader extends MatroskaLength {
  readonly rate: number | null;
  readonly channels: number | null;
}

function readMatroskaHeader(b: Uint8Array): MatroskaHeader | null {
  let segment: Element | null = null;
  for (const e of elements(b, 0, b.length)) if (e.id === EBML.segment) segment = e;
  if (!segment) return null;
  let scale = 1_000_000;
  let ticks: number | null = null;
  let rate: number | null = null;
  let channels: number | null = null;
  let firstCluster: number | null = null;
  for (const e of elements(b, segment.body, segment.end)) {
    if (e.id === EBML.info) {
      for (const f of elements(b, e.body, e.end)) {
        if (f.id === EBML.timecodeScale) scale = ebmlUint(b, f);
        else if (f.id === EBML.duration) ticks = ebmlFloat(b, f);
      }
    } else if (e.id === EBML.tracks) {
      for (const track of elements(b, e.body, e.end)) {
        if (track.id !== EBML.trackEntry || rate !== null) continue;
        let audio: Element | null = null;
        let type = 0;
        for (const f of elements(b, track.body, track.end)) {
          if (f.id === EBML.trackType) type = ebmlUint(b, f);
          else if (f.id === EBML.audio) audio = f;
        }
        if (type !== 2 || !audio) continue;
        // Defaults of the format: 8 kHz, one channel.
        rate = 8000;
        channels = 1;
        for (const f of elements(b, audio.body, audio.end)) {
          if (f.id === EBML.samplingFrequency) rate = ebmlFloat(b, f);
          else if (f.id === EBML.channels) channels = ebmlUint(b, f);
        }
      }
    } else if (e.id === EBML.cluster) {
      firstCluster = e.start;
      break;
    }
  }
  if (ticks !== null && !Number.isFinite(ticks)) ticks = null;
  return { scale, ticks, rate, channels, firstCluster };
}

/** The length facts of a Matroska file's first bytes; null when they are no Matroska file. */
export function readMatroskaLength(head: Uint8Array): MatroskaLength | null {
  try {
    return u32be(head, 0) === EBML.header ? readMatroskaHeader(head) : null;
  } catch {
    return null;
  }
}

function readMatroska(b: Uint8Array): ContainerFacts | null {
  const header = readMatroskaHeader(b);
  if (!header) return null;
  const { scale, rate, channels, firstCluster } = header;
  // Without a duration in the header, the frames themselves say where the recording ends.
  const ticks = header.ticks ?? (firstCluster === null ? null : clusterEndTicks(b, firstCluster));
  if (rate === null && ticks === null) return null;
  return facts('webm', rate, channels, ticks === null ? null : (ticks * scale) / 1e9);
}

// --- Entry -----------------------------------------------------------------------------------

/** The container's own facts, or null when the file is none of the containers read here. */
export function readContainerFacts(bytes: Uint8Array): ContainerFacts | null {
  try {
    if (tag(bytes, 0) === 'RIFF' && tag(bytes, 8) === 'WAVE') return readWav(bytes);
    if (tag(bytes, 0) === 'OggS') return readOgg(bytes);
    if (u32be(bytes, 0) === EBML.header) return readMatroska(bytes);
    if (tag(bytes, 4) === 'ftyp') return readMp4(bytes);
    const start = afterId3(bytes);
    if (tag(bytes, start) === 'fLaC') return readFlac(bytes, start);
    return readAdts(bytes, start) ?? readMp3(bytes, start);
  } catch {
    // A header that points outside the file: the decoder and the media element still answer.
    return null;
  }
}
