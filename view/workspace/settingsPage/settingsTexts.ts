import type { Density, Palette, ThemePreference } from '../settings/appearance';
import type { Choice } from './RadioChoice';

export const THEME_CHOICES: readonly Choice<ThemePreference>[] = [
  { value: 'system', label: 'システムに合わせる', hint: 'OS の外観設定に追従します。' },
  { value: 'light', label: 'ライト', hint: '常に明るい配色で表示します。' },
  { value: 'dark', label: 'ダーク', hint: '常に暗い配色で表示します。' },
];

export const DENSITY_CHOICES: readonly Choice<Density>[] = [
  { value: 'standard', label: '標準', hint: '行の間隔にゆとりを持たせ、読みやすさを優先します。' },
  {
    value: 'compact',
    label: 'コンパクト',
    hint: '行と操作部を詰めて、1 画面に表示できる行数を増やします。',
  },
];

export const PALETTE_CHOICES: readonly Choice<Palette>[] = [
  { value: 'default', label: '標準（赤 / 緑）', hint: '削除を赤、追加を緑で示します。' },
  {
    value: 'accessible',
    label: '色覚に配慮（橙 / 青）',
    hint: '赤と緑の見分けにくさに配慮し、削除を橙、追加を青で示します。',
  },
];
