// Reading one picked or dropped file into what a side holds. Every step can
// be cancelled; a cancelled read gives back the temporary URL it made.

import type { DetectedEncoding, SourceMetadata } from '../model/comparisonWorkspace';
import { DOCUMENT_READERS } from './documentReaders';
import { decodeWithDetectionKeepingBytes } from '../../text/encodingDetection';
import { fileKind } from '../model/fileKinds';
import { forgetObjectUrl, rememberObjectUrl } from '../../documents/objectUrlFiles';
import type { LoadedFile } from './inputActions';

const MAX_TIME_MS = 8.64e15;
export const NOT_TEXT_MESSAGE =
  'テキストとして読み込めない形式です。対応するファイルを選んでください。';
export const IMAGE_FAILED_MESSAGE = '画像を読み込めませんでした';
/** PDF, Word and Excel readers come with the views that compare them. */
export const NO_READER_MESSAGE = 'この形式のファイルはまだ読み込めません。';

export type CancelReason = 'user' | 'superseded' | 'shutdown';

export class ReadCancelledError extends Error {
  readonly reason: CancelReason;
  constructor(reason: CancelReason) {
    super(`read cancelled (${reason})`);
    this.name = 'ReadCancelledError';
    this.reason = reason;
  }
}

export class FileReadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'FileReadError';
  }
}

export function modifiedAtText(lastModified: number): string | null {
  if (!Number.isFinite(lastModified) || lastModified < 0 || lastModified > MAX_TIME_MS) return null;
  return new Date(lastModified).toISOString();
}

export function webSourceMetadata(file: File): SourceMetadata {
  return {
    name: file.name,
    sizeBytes: file.size,
    modifiedAt: modifiedAtText(file.lastModified),
    picker: 'web',
  };
}

export interface ReadPlatform {
  createObjectUrl(file: File): string;
  revokeObjectUrl(url: string): void;
  readDataUrl(file: File): Promise<string>;
}

export const browserReadPlatform: ReadPlatform = {
  createObjectUrl: (file) => {
    const url = URL.createObjectURL(file);
    rememberObjectUrl(url, file);
    return url;
  },
  revokeObjectUrl: (url) => {
    forgetObjectUrl(url);
    URL.revokeObjectURL(url);
  },
  readDataUrl: (file) =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error ?? new Error(IMAGE_FAILED_MESSAGE));
      reader.readAsDataURL(file);
    }),
};

function throwIfCancelled(signal: AbortSignal): void {
  if (signal.aborted) throw new ReadCancelledError(abortReason(signal));
}

export function abortReason(signal: AbortSignal): CancelReason {
  const reason: unknown = signal.reason;
  return reason === 'user' || reason === 'shutdown' ? reason : 'superseded';
}

export interface DecodedFile {
  readonly text: string;
  readonly encoding: DetectedEncoding;
}

/**
 * Decodes a text file's bytes; a NUL character means it is no text we can
 * show. Bytes that do not decode stay apart, so two files are equal only
 * when their bytes are.
 */
export function decodeTextBytes(bytes: Uint8Array): DecodedFile {
  const decoded = decodeWithDetectionKeepingBytes(bytes);
  if (decoded.text.includes('\u0000')) throw new FileReadError(NOT_TEXT_MESSAGE);
  return decoded;
}

export async function readInputFile(
  file: File,
  signal: AbortSignal,
  platform: ReadPlatform = browserReadPlatform,
  onProgress?: (message: string) => void,
): Promise<LoadedFile> {
  throwIfCancelled(signal);
  const sourceMetadata = webSourceMetadata(file);
  const kind = fileKind(file.name);
  if (kind === 'audio' || kind === 'video') {
    const url = platform.createObjectUrl(file);
    if (signal.aborted) {
      platform.revokeObjectUrl(url);
      throwIfCancelled(signal);
    }
    return { content: url, filename: file.name, sourceMetadata };
  }
  if (kind === 'image') {
    let dataUrl: string;
    try {
      dataUrl = await platform.readDataUrl(file);
    } catch {
      throw new FileReadError(IMAGE_FAILED_MESSAGE);
    }
    throwIfCancelled(signal);
    return { content: dataUrl, filename: file.name, sourceMetadata };
  }
  if (kind === 'pdf' || kind === 'docx' || kind === 'excel') {
    const read = DOCUMENT_READERS[kind];
    if (read === undefined) throw new FileReadError(NO_READER_MESSAGE);
    let content: string;
    try {
      content = await read(file, signal, onProgress);
    } catch (error) {
      throwIfCancelled(signal);
      throw new FileReadError(error instanceof Error ? error.message : NO_READER_MESSAGE);
    }
    throwIfCancelled(signal);
    // A PDF keeps its file: the page view renders from it.
    if (kind === 'pdf') return { content, filename: file.name, sourceMetadata, sourceFile: file };
    return { content, filename: file.name, sourceMetadata };
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  throwIfCancelled(signal);
  const { text, encoding } = decodeTextBytes(bytes);
  return { content: text, filename: file.name, sourceMetadata, encoding, sourceFile: file };
}
