// The picture a Matroska or WebM video shows at a given time, decoded by the web engine's own
// video decoder from the file's frames: for the times its player cannot seek to (see
// webmFrames.ts).

import { framesToShow, readWebmVideo, type WebmVideo } from './webmFrames';

export const FRAME_DECODE_FAILED = 'この時刻のフレームを動画ファイルから復号できませんでした';
export const FRAME_DECODE_UNSUPPORTED =
  'この動画の形式では、再生位置より先のフレームを比較できません。再生して目的の位置まで進めてから比較してください。';

/** The decoder's names for the codecs whose frames are stored in the order they are shown. */
const CODECS: Readonly<Record<string, string>> = {
  V_VP8: 'vp8',
  V_VP9: 'vp09.00.10.08',
  V_AV1: 'av01.0.04M.08',
};

export interface DecodableVideo {
  readonly video: WebmVideo;
  readonly bytes: Uint8Array;
  readonly config: VideoDecoderConfig;
}

/** The file's video, when the web engine can decode it; null otherwise. */
export async function decodableVideo(bytes: Uint8Array): Promise<DecodableVideo | null> {
  if (typeof VideoDecoder === 'undefined') return null;
  const video = readWebmVideo(bytes);
  const codec = video && CODECS[video.codecId];
  if (!video || !codec || video.frames.length === 0) return null;
  const config: VideoDecoderConfig = {
    codec,
    ...(video.width > 0 && video.height > 0
      ? { codedWidth: video.width, codedHeight: video.height }
      : {}),
  };
  const support = await VideoDecoder.isConfigSupported(config).catch(() => null);
  return support?.supported ? { video, bytes, config } : null;
}

/**
 * The picture shown at `seconds` (the last frame by then; the first before the first is
 * shown). The caller closes it.
 */
export async function decodeFrameAt(source: DecodableVideo, seconds: number): Promise<VideoFrame> {
  const frames = framesToShow(source.video, seconds);
  if (frames.length === 0) throw new Error(FRAME_DECODE_FAILED);
  let last: VideoFrame | null = null;
  let failure: unknown = null;
  const decoder = new VideoDecoder({
    output: (frame) => {
      last?.close();
      last = frame;
    },
    error: (error) => {
      failure = error;
    },
  });
  try {
    decoder.configure(source.config);
    for (const frame of frames) {
      decoder.decode(
        new EncodedVideoChunk({
          type: frame.key ? 'key' : 'delta',
          timestamp: Math.round(frame.time * 1e6),
          data: source.bytes.subarray(frame.offset, frame.offset + frame.size),
        }),
      );
    }
    await decoder.flush();
  } catch (error) {
    failure ??= error;
  } finally {
    if (decoder.state !== 'closed') decoder.close();
  }
  const shown = last as VideoFrame | null;
  if (failure !== null || shown === null) {
    shown?.close();
    throw new Error(FRAME_DECODE_FAILED, { cause: failure });
  }
  return shown;
}
