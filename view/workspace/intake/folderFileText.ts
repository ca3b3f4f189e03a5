// How a file of a picked folder becomes text, as the file intake reads it:
// documents, workbooks, CSV and TSV by the document reader, everything else
// as UTF-8 with replacement characters.

import { extensionOf, type TextReader } from '../../documents/folder/readFolderSide';
import { FolderTabs } from '../../documents/folder/folderTabs';
import { readDocumentText } from './documentText';

const CONVERTED = new Set(['pdf', 'docx', 'xlsx', 'xls', 'csv', 'tsv']);
const utf8 = new TextDecoder('utf-8', { fatal: false });

export const readFolderFileText: TextReader = async (file, path, signal) => {
  if (CONVERTED.has(extensionOf(path))) return readDocumentText(file, path, signal);
  return utf8.decode(await file.arrayBuffer());
};

/** The window's folder store, reading files as the intake does; it is the key the window keeps it under. */
export const createFolderTabs = () => new FolderTabs(readFolderFileText);
