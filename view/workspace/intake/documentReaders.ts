// How files that are not plain texts become a side's content: one reader per
// file kind, each turning the file into the text its comparison works on.

import { readWorkbook } from '../../documents/spreadsheet/readWorkbook';
import type { FileKind } from '../model/fileKinds';

export type DocumentReader = (file: File, signal: AbortSignal) => Promise<string>;

export const DOCUMENT_READERS: Partial<Record<FileKind, DocumentReader>> = {
  excel: (file, signal) => readWorkbook(file, { signal }),
};
