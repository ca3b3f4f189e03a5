// The raw text of a Word document's main part: paragraphs in document order,
// each followed by an empty line; tables cell by cell; tracked insertions in
// and deletions out; no headers, footers, notes or comments. The document is
// read by mammoth, whose document tree is turned into text here.

import { unzipSync, zipSync, type Unzipped, type Zippable } from 'fflate';
import { checkArchiveBudget } from '../archiveBudget';
import { cancellationOf } from '../pdf/pdfText';

export const WORD_DECODE_MESSAGE =
  'Word 文書（.docx）を読み取れませんでした。ファイルが破損しているか、.docx 形式ではない可能性があります。';

/** The part of mammoth's document tree that carries text. */
interface WordNode {
  readonly type: string;
  readonly value?: string;
  readonly checked?: boolean;
  readonly children?: readonly WordNode[];
}

/** The text of a node: runs, hyperlinks and content controls in place, breaks as nothing. */
export function rawTextOf(node: WordNode): string {
  switch (node.type) {
    case 'text':
      return node.value ?? '';
    case 'tab':
      return '\t';
    case 'checkbox':
      // A check box control's content is its glyph, which the reader keeps only as a state.
      return node.checked ? '☒' : '☐';
    default: {
      const inner = (node.children ?? []).map(rawTextOf).join('');
      return node.type === 'paragraph' ? `${inner}\n\n` : inner;
    }
  }
}

// mammoth skips simple fields whole, result text included; unwrapping them
// keeps their runs as runs of the paragraph. Attribute values may hold ">".
const FIELD_OPEN = /<w:fldSimple\b(?:[^>"']|"[^"]*"|'[^']*')*?(\/?)>/g;
const FIELD_CLOSE = /<\/w:fldSimple>/g;

function unwrapSimpleFields(xml: string): string {
  return xml.replace(FIELD_OPEN, '').replace(FIELD_CLOSE, '');
}

const isWordXml = (name: string) => name.startsWith('word/') && name.endsWith('.xml');

/** The package as mammoth should read it: unchanged unless it has simple fields. */
export function preparePackage(bytes: Uint8Array): Uint8Array {
  let parts: Unzipped;
  try {
    parts = unzipSync(bytes, { filter: (entry) => isWordXml(entry.name) });
  } catch {
    // A package this reader cannot open is left to mammoth's own, which says whether it is one.
    return bytes;
  }
  const decoder = new TextDecoder();
  const changed = new Map<string, string>();
  for (const [name, data] of Object.entries(parts)) {
    const xml = decoder.decode(data);
    if (xml.includes('fldSimple')) changed.set(name, unwrapSimpleFields(xml));
  }
  if (changed.size === 0) return bytes;
  const all = unzipSync(bytes);
  const encoder = new TextEncoder();
  const zippable: Zippable = {};
  for (const [name, data] of Object.entries(all)) {
    const text = changed.get(name);
    zippable[name] = text === undefined ? [data, { level: 0 }] : encoder.encode(text);
  }
  return zipSync(zippable);
}

function throwIfAborted(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw cancellationOf(signal);
}

async function loadMammoth() {
  const mod = await import('mammoth');
  return mod.default;
}

export async function extractWordText(file: Blob, signal?: AbortSignal): Promise<string> {
  throwIfAborted(signal);
  const bytes = new Uint8Array(await file.arrayBuffer());
  throwIfAborted(signal);
  checkArchiveBudget(bytes, WORD_DECODE_MESSAGE);
  const prepared = preparePackage(bytes);
  const mammoth = await loadMammoth();
  throwIfAborted(signal);
  const buffer = prepared.buffer.slice(
    prepared.byteOffset,
    prepared.byteOffset + prepared.byteLength,
  ) as ArrayBuffer;
  let body: WordNode | null = null;
  try {
    // The converter's own output is not wanted: the tree is taken and an empty one converted.
    await mammoth.convertToHtml(
      { arrayBuffer: buffer, buffer } as unknown as { arrayBuffer: ArrayBuffer },
      {
        transformDocument: (document: WordNode) => {
          body = document;
          return { ...document, children: [] };
        },
      },
    );
  } catch {
    throwIfAborted(signal);
    throw new Error(WORD_DECODE_MESSAGE);
  }
  throwIfAborted(signal);
  if (body === null) throw new Error(WORD_DECODE_MESSAGE);
  return rawTextOf(body);
}
