// A document file's text for comparison, chosen by its name: what the file
// intake and the folder comparison both read documents with.

import { decodeWithDetection } from '../../text/encodingDetection';
import { cancellationOf, extractPdfText, type ProgressListener } from '../../documents/pdf/pdfText';
import { readWorkbook } from '../../documents/spreadsheet/readWorkbook';
import { extractWordText } from '../../documents/word/wordText';
import { workerFactories } from '../../workers/workerFactories';

export const UNSUPPORTED_FORMAT_MESSAGE = '対応していないファイル形式です';

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
};

export async function readDocumentText(
  file: Blob,
  name: string,
  signal?: AbortSignal,
  onProgress?: ProgressListener,
): Promise<string> {
  switch (extensionOf(name)) {
    case 'pdf':
      return extractPdfText(file, { signal, onProgress });
    case 'docx':
      return extractWordText(file, signal);
    case 'xlsx':
    case 'xls':
      return readWorkbook(file, { signal, createWorker: workerFactories.xlsxParse });
    case 'csv':
    case 'tsv': {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (signal?.aborted) throw cancellationOf(signal);
      return decodeWithDetection(bytes).text;
    }
    default:
      throw new Error(UNSUPPORTED_FORMAT_MESSAGE);
  }
}
