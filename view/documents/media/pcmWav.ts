// The samples of a plain PCM WAV file, read here instead of by the window's audio facility:
// that facility takes several seconds for a long file (it runs the file through a general
// decoding pipeline), while the samples of PCM are only the file's own numbers scaled to ±1.
// The scaling is the facility's own (a 16- or 24-bit sample divided by 2 to the power of its
// bits less one, 8-bit samples unsigned around 128, 32-bit floats as they are, whatever their
// value), so the samples, and every figure drawn from them, are the same. 32-bit integers are
// left to the facility: its rounding of them to floats is not one sox shares, so no reference
// here checks it. Only files at the
// facility's output rate come here: the facility resamples the others.
// The work goes in chunks, read one after the other, so the page's events are handled between
// them.

import type { DecodedTrack } from './audioPeaks';
import type { ContainerFacts } from './mediaHeader';
import { TrackStream, type StreamedFigures } from './trackStream';

const PCM = 1;
const FLOAT = 3;
const EXTENSIBLE = 0xfffe;
/** Frames read and converted at a time: 8 MB of 16-bit stereo. */
const CHUNK_FRAMES = 1 << 21;

export interface PcmLayout {
  readonly channels: number;
  readonly sampleRate: number;
  readonly bits: number;
  /** 32-bit IEEE floats rather than integers. */
  readonly float: boolean;
  /** Byte offset and frame count of the samples. */
  readonly dataStart: number;
  readonly frames: number;
}

const tag = (b: Uint8Array, at: number) => String.fromCharCode(...b.subarray(at, at + 4));

/**
 * The layout of a WAV file's samples when they are plain PCM of 8, 16 or 24 bits or 32-bit
 * floats in one or two channels; null for anything else (compressed, 32-bit integers, other
 * layouts), which the audio facility decodes.
 */
export function pcmLayout(bytes: Uint8Array, fileSize = bytes.length): PcmLayout | null {
  if (bytes.length < 12 || tag(bytes, 0) !== 'RIFF' || tag(bytes, 8) !== 'WAVE') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let fmt: Omit<PcmLayout, 'dataStart' | 'frames'> | null = null;
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = tag(bytes, at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === 'fmt ' && size >= 16 && body + 16 <= bytes.length) {
      let format = view.getUint16(body, true);
      if (format === EXTENSIBLE && size >= 40 && body + 26 <= bytes.length) {
        format = view.getUint16(body + 24, true);
      }
      const channels = view.getUint16(body + 2, true);
      const sampleRate = view.getUint32(body + 4, true);
      const blockAlign = view.getUint16(body + 12, true);
      const bits = view.getUint16(body + 14, true);
      const read =
        (format === PCM && (bits === 8 || bits === 16 || bits === 24)) ||
        (format === FLOAT && bits === 32);
      if (!read || channels < 1 || channels > 2) return null;
      if (blockAlign !== (channels * bits) / 8 || sampleRate === 0) return null;
      fmt = { channels, sampleRate, bits, float: format === FLOAT };
    } else if (id === 'data') {
      if (fmt === null) return null;
      // A recorder that could not go back to write the size leaves it at zero or all ones.
      const stored = size === 0 || size === 0xffffffff ? fileSize - body : size;
      const length = Math.min(stored, fileSize - body);
      const frames = Math.floor(length / ((fmt.channels * fmt.bits) / 8));
      return { ...fmt, dataStart: body, frames };
    }
    at = body + size + (size & 1);
  }
  return null;
}

/** Converts the `frames` frames of a slice into `channels`, from index `into` on. */
function convert(
  view: DataView,
  layout: PcmLayout,
  channels: Float32Array[],
  into: number,
  frames: number,
): void {
  const { channels: count, bits } = layout;
  const step = (bits / 8) * count;
  const bytes = bits / 8;
  const end = into + frames;
  for (let c = 0; c < count; c++) {
    const out = channels[c]!;
    let at = c * bytes;
    if (bits === 16 && (view.byteOffset + at) % 2 === 0) {
      // The common case, read through a 16-bit view (the machine's order is little-endian).
      const samples = new Int16Array(view.buffer, 0, (view.byteOffset + view.byteLength) >> 1);
      let i = (view.byteOffset + at) >> 1;
      for (let f = into; f < end; f++, i += count) out[f] = samples[i]! / 32768;
    } else if (bits === 16) {
      for (let f = into; f < end; f++, at += step) out[f] = view.getInt16(at, true) / 32768;
    } else if (bits === 24) {
      for (let f = into; f < end; f++, at += step) {
        const sample = (view.getInt8(at + 2) << 16) | view.getUint16(at, true);
        out[f] = sample / 8388608;
      }
    } else if (bits === 32) {
      for (let f = into; f < end; f++, at += step) out[f] = view.getFloat32(at, true);
    } else {
      for (let f = into; f < end; f++, at += step) out[f] = (view.getUint8(at) - 128) / 128;
    }
  }
}

/**
 * Reads the samples slice by slice, converting each as it arrives while the next is read:
 * the web engine reads a long file whole several times slower than in pieces.
 */
async function readSlices(
  file: Blob,
  layout: PcmLayout,
  take: (piece: DataView, from: number, frames: number) => void,
  signal?: AbortSignal,
): Promise<void> {
  const { frames } = layout;
  const frameBytes = (layout.channels * layout.bits) / 8;
  let next: Promise<ArrayBuffer> | null = null;
  const slice = (from: number) => {
    const start = layout.dataStart + from * frameBytes;
    const end = layout.dataStart + Math.min(frames, from + CHUNK_FRAMES) * frameBytes;
    return file.slice(start, end).arrayBuffer();
  };
  for (let from = 0; from < frames; from += CHUNK_FRAMES) {
    const waited = performance.now();
    const piece = await (next ?? slice(from));
    performance.measure('kelvorin:audio-read', { start: waited, end: performance.now() });
    next = from + CHUNK_FRAMES < frames ? slice(from + CHUNK_FRAMES) : null;
    signal?.throwIfAborted();
    const to = Math.min(frames, from + CHUNK_FRAMES);
    if (piece.byteLength !== (to - from) * frameBytes)
      throw new Error('the file changed while read');
    take(new DataView(piece), from, to - from);
  }
}

/** What the file is, as the header reader says it for a WAV file. */
export function pcmFacts(layout: PcmLayout): ContainerFacts {
  return {
    format: 'wav',
    sampleRate: layout.sampleRate,
    channels: layout.channels,
    durationSec: layout.frames / layout.sampleRate,
  };
}

/** The decoded track of a PCM WAV file, as the audio facility would give it at the file's rate. */
export async function decodePcmWav(
  file: Blob,
  layout: PcmLayout,
  signal?: AbortSignal,
): Promise<DecodedTrack> {
  const { frames, sampleRate } = layout;
  const channels = Array.from({ length: layout.channels }, () => new Float32Array(frames));
  await readSlices(
    file,
    layout,
    (piece, from, count) => convert(piece, layout, channels, from, count),
    signal,
  );
  return {
    duration: frames / sampleRate,
    sampleRate,
    numberOfChannels: channels.length,
    length: frames,
    getChannelData: (channel) => {
      const data = channels[channel];
      if (!data) throw new RangeError(`no channel ${channel}`);
      return data;
    },
  };
}

/**
 * The peaks and spectra of a PCM WAV file, taken slice by slice: the same figures as those of
 * its decoded track, without ever holding the track whole.
 */
export async function analysePcmWav(
  file: Blob,
  layout: PcmLayout,
  signal?: AbortSignal,
): Promise<StreamedFigures> {
  const stream = new TrackStream(layout.frames, layout.channels);
  const slice = Math.min(CHUNK_FRAMES, layout.frames);
  const channels = Array.from({ length: layout.channels }, () => new Float32Array(slice));
  await readSlices(
    file,
    layout,
    (piece, from, count) => {
      convert(piece, layout, channels, 0, count);
      stream.add(channels, from, count);
    },
    signal,
  );
  const spectraStart = performance.now();
  const figures = stream.finish();
  performance.measure('kelvorin:audio-spectra', { start: spectraStart, end: performance.now() });
  return figures;
}
