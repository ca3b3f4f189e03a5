// The folder mode: two folders read on this side and compared in the
// `folder-compare` worker. Its request comes from the tab's folder store,
// since the folders are not part of the tab's two inputs.

import { FolderView } from '../../documents/folder/FolderView';
import type { ComparisonKindEntry } from './comparisonKind';

export const folderKind: ComparisonKindEntry = {
  id: 'folder',
  modes: ['folder'],
  applies: () => true,
  View: FolderView,
};
