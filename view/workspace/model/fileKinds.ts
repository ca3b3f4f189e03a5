// What a file is, decided by its extension: how it is read and which kind
// of comparison it can take part in.

export type FileKind = 'image' | 'excel' | 'audio' | 'video' | 'pdf' | 'docx' | 'text';
export type ComparisonKindOfSide = 'image' | 'excel' | 'audio' | 'video' | 'text';

const KIND_BY_EXTENSION: Readonly<Record<string, FileKind>> = {
  png: 'image',
  jpg: 'image',
  jpeg: 'image',
  gif: 'image',
  webp: 'image',
  bmp: 'image',
  xlsx: 'excel',
  xls: 'excel',
  mp3: 'audio',
  wav: 'audio',
  ogg: 'audio',
  flac: 'audio',
  m4a: 'audio',
  aac: 'audio',
  opus: 'audio',
  weba: 'audio',
  mp4: 'video',
  webm: 'video',
  mov: 'video',
  mkv: 'video',
  m4v: 'video',
  ogv: 'video',
  pdf: 'pdf',
  docx: 'docx',
};

const MARKDOWN_EXTENSIONS = new Set(['md', 'markdown', 'mdown', 'mkd', 'mkdn']);
const DELIMITED_EXTENSIONS = new Set(['csv', 'tsv']);

/** The lower-cased text after the last ".", or "" when there is none. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function fileKind(name: string): FileKind {
  return KIND_BY_EXTENSION[fileExtension(name)] ?? 'text';
}

export function comparisonKindOf(name: string): ComparisonKindOfSide {
  const kind = fileKind(name);
  return kind === 'pdf' || kind === 'docx' ? 'text' : kind;
}

export function isMarkdownName(name: string): boolean {
  return MARKDOWN_EXTENSIONS.has(fileExtension(name.trim()));
}

export function isDelimitedName(name: string): boolean {
  return DELIMITED_EXTENSIONS.has(fileExtension(name));
}

export function isPdfName(name: string): boolean {
  return fileKind(name) === 'pdf';
}

/** Texts that are typed or shown in a text area rather than as a file card. */
export function isEditableTextName(name: string): boolean {
  return fileKind(name) === 'text' && !isDelimitedName(name);
}

export const KIND_NAMES: Readonly<Record<ComparisonKindOfSide, string>> = {
  image: '画像',
  excel: 'Excel',
  audio: '音声',
  video: '動画',
  text: 'テキスト',
};
