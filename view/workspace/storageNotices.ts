// What the program's start-up check found in the data folder, told once at
// start: a folder that takes no writes, and database files that could not be
// read, with the copies kept of them. The window has already started with
// what could be read.

import { bytesToHex, sha256Digest, utf8Bytes } from '../contract/sha256';
import type { NativeCommandResult } from '../native/nativeCommands';
import { OPEN_TABS_DATABASE } from './autosave/openTabsStore';
import { WORKSPACE_DATABASE } from './autosave/workspaceDatabase';
import type { Notices } from './notices';

export type StorageReport = NativeCommandResult<'native_storage_report'>;

export const READ_ONLY_TITLE = 'データフォルダに書き込めません: 変更は保存されません';
export const DAMAGED_TITLE = '保存データの一部を読み込めませんでした';
export const DATABASE_FALLBACK_TITLE = '保存用データベースを開けませんでした';
export const DATABASE_FALLBACK_DESCRIPTION =
  'ライブラリ・最近使った比較・コメント・設定は、容量の小さいブラウザの保存領域（約 5 MB）に保存します。大きな比較は保存できないことがあります。';
export const WRITE_FAILED_TITLE = '保存データを書き込めませんでした';
export const WRITE_FAILED_DESCRIPTION =
  'ディスクの空き容量や権限を確認してください。この操作の内容は、再起動すると失われることがあります。';

/** The engine names a database's folder by the upper-case SHA-256 of its name. */
const DATABASE_SUBJECTS: ReadonlyMap<string, string> = new Map(
  [
    [OPEN_TABS_DATABASE, '前回開いていた比較タブ'],
    [WORKSPACE_DATABASE, '保存した比較・最近使った比較・コメント・レビュー・設定'],
  ].map(([name, subject]) => [bytesToHex(sha256Digest(utf8Bytes(name!))).toUpperCase(), subject!]),
);

function subjectOf(damaged: StorageReport['damaged'][number]): string {
  if (damaged.store === 'localstorage') return '作業中の比較の自動保存';
  if (damaged.store === 'indexeddb')
    return DATABASE_SUBJECTS.get(damaged.database) ?? 'その他の保存データ';
  return 'その他の保存データ';
}

export function damagedDescription(damaged: StorageReport['damaged'], dataFolder = ''): string {
  const subjects = [...new Set(damaged.map(subjectOf))];
  // Named within the data folder, which is said once.
  const inFolder = (path: string) =>
    dataFolder && path.startsWith(`${dataFolder}/`) ? path.slice(dataFolder.length + 1) : path;
  const kept = damaged.flatMap((d) => d.kept).map(inFolder);
  const lost = damaged.filter((d) => d.kept.length === 0).map((d) => inFolder(d.path));
  const where = dataFolder ? `データフォルダ（${dataFolder}）に` : '';
  return [
    `読み込めなかったもの: ${subjects.join('、')}。`,
    kept.length > 0 ? `壊れたファイルの写しを${where}残しました: ${kept.join('、')}。` : '',
    lost.length > 0 ? `元のファイルはそのまま残しています: ${lost.join('、')}。` : '',
    '読み込めた内容で起動しています。',
  ].join('');
}

export function readOnlyDescription(folder: string): string {
  return `データフォルダ（${folder}）は書き込みできません。保存されている内容は表示していますが、この起動中の変更は終了すると失われます。`;
}

/** Tells what the report found; nothing when the folder is sound. */
export function tellStorageReport(report: StorageReport, notices: Pick<Notices, 'warning'>): void {
  // Kept on screen: both say that work of now, or stored work, is at stake.
  if (report.readOnly) {
    notices.warning(READ_ONLY_TITLE, {
      description: readOnlyDescription(report.dataFolder),
      persistent: true,
    });
  }
  if (report.damaged.length > 0) {
    notices.warning(DAMAGED_TITLE, {
      description: damagedDescription(report.damaged, report.dataFolder),
      persistent: true,
    });
  }
}
