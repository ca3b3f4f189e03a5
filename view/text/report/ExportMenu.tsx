// The export menu of a text comparison: the two reports, printing and the
// patch, each disabled with the reason it cannot be used.

import { FileOutput } from 'lucide-react';
import { EntryMenu, type MenuEntry } from '../presentation/EntryMenu';
import './exportMenu.css';

export type ExportEntry = MenuEntry;

export const EXPORT_LABELS = {
  html: 'HTML レポート（画面と同じ表示）',
  csv: 'CSV レポート',
  print: 'PDF / 印刷…',
  patch: '.patch (unified diff)',
} as const;

export function ExportMenu({ entries }: { entries: readonly ExportEntry[] }) {
  return (
    <EntryMenu
      entries={entries}
      label="エクスポート"
      icon={FileOutput}
      classPrefix="kv-export"
      buttonClassName="kv-export-button"
      listLabel="エクスポート"
    />
  );
}
