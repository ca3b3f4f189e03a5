// How a file of a picked folder becomes text, as the file intake reads it:
// documents, workbooks, CSV and TSV by the document reader when the side is
// read; everything else is read by the comparison, by its bytes first and
// then decoded with the intake's encoding detection.

import { extensionOf, type SourceReader } from '../../documents/folder/readFolderSide';
import { FolderTabs } from '../../documents/folder/folderTabs';
import { readDocumentText } from './documentText';

const CONVERTED = new Set(['pdf', 'docx', 'xlsx', 'xls', 'csv', 'tsv']);

export const readFolderFileSource: SourceReader = async (file, path, signal) =>
  CONVERTED.has(extensionOf(path)) ? readDocumentText(file, path, signal) : file;

/** The window's folder store, reading files as the intake does; it is the key the window keeps it under. */
export const createFolderTabs = () => new FolderTabs(readFolderFileSource);
