import { notYetAvailable } from './messageKind';

export const folderKind = notYetAvailable('folder', ['folder'], () => true, 'フォルダ比較は');
