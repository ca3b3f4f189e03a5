// How a file of a picked folder becomes text, as the file intake reads it:
// documents and workbooks by their readers, CSV and TSV with encoding
// detection, everything else as UTF-8 with replacement characters.

import { extensionOf, type TextReader } from '../../documents/folder/readFolderSide';
import type { FileKind } from '../model/fileKinds';
import { DOCUMENT_READERS } from './documentReaders';
import { decodeWithDetection } from './encodingDetection';

const CONVERTED: Readonly<Record<string, FileKind | 'delimited'>> = {
  pdf: 'pdf',
  docx: 'docx',
  xlsx: 'excel',
  xls: 'excel',
  csv: 'delimited',
  tsv: 'delimited',
};

const utf8 = new TextDecoder('utf-8', { fatal: false });

export const readFolderFileText: TextReader = async (file, path, signal) => {
  const kind = CONVERTED[extensionOf(path)];
  if (kind === 'delimited')
    return decodeWithDetection(new Uint8Array(await file.arrayBuffer())).text;
  if (kind !== undefined) {
    const read = DOCUMENT_READERS[kind];
    if (read === undefined) throw new Error('この形式のファイルはまだ読み込めません。');
    return read(new File([file], path.split('/').pop() ?? path), signal);
  }
  return utf8.decode(await file.arrayBuffer());
};
