// The output menu of a merge: copy and download the merged text, each entry
// disabled with its reason where it cannot be used.

import { Download } from 'lucide-react';
import { EntryMenu, type MenuEntry } from '../presentation/EntryMenu';

export type OutputEntry = MenuEntry;

export function MergeOutputMenu({ entries }: { entries: readonly OutputEntry[] }) {
  return (
    <EntryMenu
      entries={entries}
      label="マージ結果を出力"
      icon={Download}
      classPrefix="kv-merge-menu"
      buttonClassName="kv-merge-button"
      title="マージ結果をコピーまたはダウンロード"
    />
  );
}
