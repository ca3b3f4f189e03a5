// How files that are not plain texts become a side's content: one reader per
// file kind, each turning the file into the text its comparison works on.

import { extractPdfText } from '../../documents/pdf/pdfText';
import { readWorkbook } from '../../documents/spreadsheet/readWorkbook';
import { extractWordText } from '../../documents/word/wordText';
import type { FileKind } from '../model/fileKinds';
import { workerFactories } from '../../workers/workerFactories';

/** `onProgress` receives the texts the slot shows while the reader works. */
export type DocumentReader = (
  file: File,
  signal: AbortSignal,
  onProgress?: (message: string) => void,
) => Promise<string>;

export const DOCUMENT_READERS: Partial<Record<FileKind, DocumentReader>> = {
  excel: (file, signal) => readWorkbook(file, { signal, createWorker: workerFactories.xlsxParse }),
  pdf: (file, signal, onProgress) =>
    extractPdfText(file, { signal, onProgress: (_, message) => onProgress?.(message) }),
  docx: (file, signal) => extractWordText(file, signal),
};
