// What the command palette lists: the window's commands in their groups, in
// a fixed order, filtered and ranked by a fuzzy subsequence score.

import { shortcutText } from '../../contract/command';
import type { CommandContext, CommandEntry } from '../commands/commandList';

/**
 * The palette's groups and order: every command of the window but the one
 * that opens the palette itself.
 */
export const PALETTE_ORDER: readonly (readonly [id: string, group: string])[] = [
  ['comparison.start', '比較'],
  ['comparison.new', '比較'],
  ['comparison.edit', '比較'],
  ['comparison.merge', '比較'],
  ['comparison.folder', '比較'],
  ['comparison.git', '比較'],
  ['file.swap', '比較'],
  ['file.sample', '比較'],
  ['comparison.clear', '比較'],
  ['folder.copyRight', 'フォルダ'],
  ['folder.copyLeft', 'フォルダ'],
  ['folder.trashLeft', 'フォルダ'],
  ['folder.trashRight', 'フォルダ'],
  ['folder.trashBoth', 'フォルダ'],
  ['folder.undoSync', 'フォルダ'],
  ['folder.mergePair', 'フォルダ'],
  ['diff.next', '移動'],
  ['diff.previous', '移動'],
  ['diff.search', '移動'],
  ['edit.copy-right', '編集'],
  ['edit.copy-left', '編集'],
  ['edit.copy-all-right', '編集'],
  ['edit.copy-all-left', '編集'],
  ['edit.left', '編集'],
  ['edit.right', '編集'],
  ['edit.undo', '編集'],
  ['edit.redo', '編集'],
  ['edit.save', '編集'],
  ['edit.save-as', '編集'],
  ['view.split', '表示'],
  ['view.toggle-layout', '表示'],
  ['view.wrap', '表示'],
  ['view.unified', '表示'],
  ['view.changes-only', '表示'],
  ['opt.inline', '表示'],
  ['opt.ws-show', '表示'],
  ['opt.ws-ignore', '表示'],
  ['view.structured', '表示'],
  ['view.outline', '表示'],
  ['view.inspector', '表示'],
  ['review.comments', 'レビュー'],
  ['review.share', 'レビュー'],
  ['review.export', 'レビュー'],
  ['library.open', 'ライブラリ'],
  ['library.save', 'ライブラリ'],
  ['settings.open', '設定'],
  ['settings.palette', '設定'],
  ['settings.theme.light', '設定'],
  ['settings.theme.dark', '設定'],
  ['settings.theme.system', '設定'],
  ['help.shortcuts', 'ヘルプ'],
  ['review.open', 'アクション'],
  ['profile.open', '表示設定'],
  ['view.fold', '表示オプション'],
  ['comparison.close', 'アクション'],
  ['nav.privacy', 'ヘルプ'],
  ['nav.terms', 'ヘルプ'],
  ['nav.feedback', 'ヘルプ'],
];

/** Not listed: the palette is already open. */
export const NOT_IN_PALETTE: ReadonlySet<string> = new Set(['palette.toggle']);

/** Shown only when they can run; the others are listed, greyed, when they cannot. */
const ONLY_WHEN_ENABLED = new Set([
  'comparison.edit',
  'comparison.merge',
  'comparison.folder',
  'comparison.git',
  'nav.privacy',
  'nav.terms',
  'nav.feedback',
]);

export interface PaletteItem {
  readonly id: string;
  readonly group: string;
  readonly label: string;
  readonly keywords: readonly string[];
  readonly shortcut: string | null;
  readonly disabled: boolean;
  readonly entry: CommandEntry;
}

export function paletteItems(
  entries: readonly CommandEntry[],
  context: CommandContext,
): PaletteItem[] {
  const byId = new Map(entries.map((e) => [e.command.id, e]));
  const items: PaletteItem[] = [];
  for (const [id, group] of PALETTE_ORDER) {
    const entry = byId.get(id);
    if (!entry || !entry.available(context)) continue;
    const enabled = entry.enabled(context);
    if (!enabled && ONLY_WHEN_ENABLED.has(id)) continue;
    const command = entry.command;
    const target = targetLabel(entry, context);
    const first = command.shortcuts[0];
    items.push({
      id,
      group,
      label: target ?? command.label,
      keywords: command.keywords,
      shortcut: first
        ? shortcutText(first)
            .replace('Slash', '?')
            .replace(/^Shift\+\?$/, '?')
        : null,
      disabled: !enabled,
      entry,
    });
  }
  return items;
}

// The label for the present state ("すべての行を表示" while only changes show).
function targetLabel(entry: CommandEntry, context: CommandContext): string | null {
  const current = (entry.command as { currentLabel?: (t: unknown) => string }).currentLabel;
  if (!current) return null;
  const target = entry.target?.(context);
  return target == null ? null : current(target);
}

/**
 * How well `query` matches `text` as a subsequence, higher is better; -1 when
 * it does not. Runs of consecutive characters, starts of words and an early
 * first match count most.
 */
export function fuzzyScore(query: string, text: string): number {
  const q = Array.from(query.toLowerCase().replace(/\s+/g, ''));
  if (q.length === 0) return 0;
  const t = Array.from(text.toLowerCase());
  let score = 0;
  let ti = 0;
  let previous = -2;
  let first = -1;
  for (const ch of q) {
    while (ti < t.length && t[ti] !== ch) ti++;
    if (ti >= t.length) return -1;
    if (first < 0) first = ti;
    let points = 1;
    if (ti === previous + 1) points += 5;
    const before = ti === 0 ? ' ' : t[ti - 1]!;
    if (/[\s/:._-]/.test(before)) points += 3;
    score += points;
    previous = ti;
    ti++;
  }
  return score + Math.max(0, 10 - first) / 2;
}

/** The items matching `query`, best first (ties keep the palette's order). */
export function rankItems(items: readonly PaletteItem[], query: string): PaletteItem[] {
  if (query.trim() === '') return [...items];
  return items
    .map((item, index) => ({
      item,
      index,
      score: fuzzyScore(query, [item.group, item.label, ...item.keywords].join(' ')),
    }))
    .filter((x) => x.score >= 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((x) => x.item);
}

/** Groups in the order of their first item. */
export function groupItems(items: readonly PaletteItem[]): [string, PaletteItem[]][] {
  const groups = new Map<string, PaletteItem[]>();
  for (const item of items) {
    const list = groups.get(item.group);
    if (list) list.push(item);
    else groups.set(item.group, [item]);
  }
  return [...groups];
}
