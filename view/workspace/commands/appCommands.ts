// The window's own actions as command records: tabs, the comparison's
// options, the settings and the palette and help sheet. What only the
// window's frame can do (open the settings, show the palette) reaches the
// commands through `AppActions`, which the frame provides.

import type { Command } from '../../contract/command';
import { showsIntake } from '../intake/inputProblem';
import { isNativeHost } from '../../native/bridge';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { tabLabel } from '../model/tabLabels';
import { canToggleMerge, toggleMerge } from '../model/workspaceModes';
import type { WorkspaceController } from '../workspaceController';

export type ThemeChoice = 'light' | 'dark' | 'system';
export type SidePanel = 'outline' | 'inspector';
export type SidePanelTab = 'summary' | 'review' | 'comments' | 'share' | 'export';
export type OutsideLink = 'privacy' | 'terms' | 'feedback';

export interface AppActions {
  togglePalette(): void;
  toggleHelp(): void;
  openSettings(section: 'profiles' | null): void;
  accessiblePalette(): boolean;
  setAccessiblePalette(on: boolean): void;
  setTheme(theme: ThemeChoice): void;
  hasLink(link: OutsideLink): boolean;
  openLink(link: OutsideLink): void;
  announce(text: string): void;
  /** The results' side panels, remembered for the window. */
  panelOpen(panel: SidePanel): boolean;
  setPanelOpen(panel: SidePanel, open: boolean): void;
  showPanelTab(tab: SidePanelTab): void;
}

export interface AppCommandTarget {
  readonly controller: WorkspaceController;
  readonly actions: AppActions;
  /** The active tab, when there is one. */
  readonly tab: { readonly tabId: string; readonly workspace: ComparisonWorkspace } | null;
}

export type AppCommand = Command<AppCommandTarget>;

const always = () => true;
const onTab =
  (check: (w: ComparisonWorkspace) => boolean) =>
  (t: AppCommandTarget): boolean =>
    t.tab !== null && check(t.tab.workspace);
const withTab = (t: AppCommandTarget, run: (tabId: string) => void) => {
  if (t.tab) run(t.tab.tabId);
};

function themeCommand(theme: ThemeChoice, label: string, keywords: string[]): AppCommand {
  return {
    id: `settings.theme.${theme}`,
    label,
    keywords,
    shortcuts: [],
    enabled: always,
    perform: (t) => t.actions.setTheme(theme),
  };
}

function linkCommand(id: string, link: OutsideLink, label: string, keywords: string[]): AppCommand {
  return {
    id,
    label,
    keywords,
    shortcuts: [],
    enabled: (t) => t.actions.hasLink(link),
    perform: (t) => t.actions.openLink(link),
  };
}

const onResults = onTab((w) => !showsIntake(w));

function panelCommand(
  id: string,
  panel: SidePanel,
  label: string,
  code: string,
  keywords: string[],
): AppCommand {
  return {
    id,
    label,
    keywords,
    shortcuts: [{ code, alt: true }],
    enabled: onResults,
    perform: (t) => t.actions.setPanelOpen(panel, !t.actions.panelOpen(panel)),
  };
}

function panelTabCommand(
  id: string,
  tab: SidePanelTab,
  label: string,
  keywords: string[],
  shortcuts: AppCommand['shortcuts'] = [],
): AppCommand {
  return {
    id,
    label,
    keywords,
    shortcuts,
    enabled: onResults,
    perform: (t) => t.actions.showPanelTab(tab),
  };
}

export const APP_COMMANDS: readonly AppCommand[] = [
  {
    id: 'comparison.new',
    label: '新しい比較',
    keywords: ['new', 'tab', 'タブ'],
    shortcuts: [{ code: 'KeyN', alt: true }],
    enabled: (t) => t.controller.tabs.canAddTab(),
    perform: (t) => void t.controller.newTab(),
  },
  {
    id: 'comparison.edit',
    label: '入力に戻る',
    keywords: ['edit', '編集'],
    shortcuts: [],
    enabled: onTab((w) => !showsIntake(w)),
    perform: (t) => withTab(t, (id) => t.controller.goBack(id)),
  },
  {
    id: 'file.sample',
    label: 'サンプルで試す',
    keywords: ['sample', 'example'],
    shortcuts: [],
    enabled: onTab(showsIntake),
    perform: (t) => withTab(t, (id) => t.controller.loadSample(id)),
  },
  {
    id: 'comparison.clear',
    label: '現在の比較をクリア',
    keywords: ['clear', 'reset', 'クリア'],
    shortcuts: [],
    enabled: onTab(always),
    perform: (t) => withTab(t, (id) => t.controller.clearComparison(id)),
  },
  {
    id: 'opt.ws-ignore',
    label: '空白の違いの無視を切り替え',
    keywords: ['whitespace', 'ignore'],
    shortcuts: [{ code: 'KeyW', alt: true }],
    enabled: onTab(always),
    perform: (t) =>
      withTab(t, (id) =>
        t.controller.setField(id, 'ignoreWhitespace', !t.tab!.workspace.ignoreWhitespace),
      ),
    announce: (t) => `空白の違いを無視: ${t.tab?.workspace.ignoreWhitespace ? 'オフ' : 'オン'}`,
  },
  {
    id: 'settings.open',
    label: '設定を開く',
    keywords: ['settings', 'preferences', 'ai'],
    shortcuts: [],
    enabled: always,
    perform: (t) => t.actions.openSettings(null),
  },
  {
    id: 'settings.palette',
    label: '色覚に配慮した配色にする',
    currentLabel: (t) =>
      t.actions.accessiblePalette() ? '標準の配色に戻す' : '色覚に配慮した配色にする',
    keywords: ['accessibility', 'colorblind', '色覚', 'palette'],
    shortcuts: [],
    enabled: always,
    perform: (t) => t.actions.setAccessiblePalette(!t.actions.accessiblePalette()),
  },
  themeCommand('light', 'テーマ: ライト', ['theme', 'light', 'テーマ', 'ライト']),
  themeCommand('dark', 'テーマ: ダーク', ['theme', 'dark', 'テーマ', 'ダーク']),
  themeCommand('system', 'テーマ: システムに合わせる', [
    'theme',
    'system',
    'テーマ',
    'システム',
    '自動',
  ]),
  {
    id: 'help.shortcuts',
    label: 'ショートカット一覧',
    keywords: ['shortcut', 'keyboard', 'help'],
    shortcuts: [{ code: 'Slash', shift: true }],
    enabled: always,
    perform: (t) => t.actions.toggleHelp(),
  },
  {
    id: 'palette.toggle',
    label: 'コマンドパレット',
    keywords: ['command', 'palette'],
    shortcuts: [{ code: 'KeyK', mod: true }],
    enabled: always,
    perform: (t) => t.actions.togglePalette(),
  },
  {
    id: 'profile.open',
    label: '比較プロファイルを管理',
    keywords: ['profile', 'プロファイル'],
    shortcuts: [],
    enabled: always,
    perform: (t) => t.actions.openSettings('profiles'),
  },
  {
    id: 'comparison.merge',
    label: 'マージを開始 / 終了',
    keywords: ['merge', 'マージ'],
    shortcuts: [{ code: 'KeyM', alt: true }],
    enabled: onTab(canToggleMerge),
    perform: (t) => withTab(t, (id) => t.controller.tabs.updateTab(id, toggleMerge)),
  },
  {
    id: 'comparison.folder',
    label: 'フォルダを比較',
    keywords: ['folder', 'directory', 'フォルダ'],
    shortcuts: [],
    // Folders are read by the program, not by a page on its own.
    enabled: (t) => t.tab !== null && isNativeHost(),
    perform: (t) => withTab(t, (id) => t.controller.setMode(id, 'folder')),
  },
  {
    id: 'comparison.git',
    label: 'Git の変更',
    keywords: ['git', 'repository', 'リポジトリ'],
    shortcuts: [],
    enabled: (t) => t.tab !== null && isNativeHost(),
    perform: (t) => withTab(t, (id) => t.controller.setMode(id, 'git')),
  },
  panelCommand('view.outline', 'outline', '変更一覧を開閉', 'BracketLeft', ['outline', 'changes']),
  panelCommand('view.inspector', 'inspector', 'サイドパネルを開閉', 'BracketRight', [
    'inspector',
    'panel',
  ]),
  panelTabCommand('review.open', 'review', 'レビューを開く', ['review', '確認']),
  panelTabCommand('review.comments', 'comments', 'コメントを開く', ['comment', 'コメント']),
  panelTabCommand(
    'review.share',
    'share',
    'URL で共有',
    ['share', 'link', 'qr', '共有'],
    [{ code: 'KeyC', mod: true, shift: true }],
  ),
  panelTabCommand('review.export', 'export', 'レポート・パッチを出力', [
    'export',
    'report',
    'patch',
    'html',
    'csv',
    'pdf',
    '出力',
  ]),
  {
    id: 'library.open',
    label: 'ライブラリを開く',
    keywords: ['library', 'saved', 'ライブラリ'],
    shortcuts: [],
    enabled: always,
    perform: (t) => t.controller.memory.openDrawer(),
  },
  {
    id: 'library.save',
    label: 'ライブラリに保存',
    keywords: ['library', 'save', '保存'],
    // Wherever the keyboard is, as before: the library asks for a name first.
    shortcuts: [{ code: 'KeyS', mod: true, inTextFields: true }],
    enabled: always,
    perform: (t) => t.controller.memory.openDrawer(true),
  },
  {
    id: 'comparison.close',
    label: '現在の比較タブを閉じる',
    keywords: ['close', '閉じる'],
    // Also in a text field, as a desktop window closes its tab wherever the keyboard is.
    shortcuts: [{ code: 'KeyW', mod: true, inTextFields: true }],
    enabled: onTab(always),
    // Said as the tab strip's own close button says it, once the tab is closed: a tab with
    // unsaved edits first asks, and a cancel says nothing.
    perform: (t) =>
      withTab(t, (id) => {
        const said = `${tabLabel(t.controller.tabs.getState(), id)}を閉じました`;
        void Promise.resolve(t.controller.requestCloseTab(id)).then((closed) => {
          if (closed) t.actions.announce(said);
        });
      }),
  },
  linkCommand('nav.privacy', 'privacy', 'プライバシーポリシー', ['privacy']),
  linkCommand('nav.terms', 'terms', '利用規約', ['terms']),
  linkCommand('nav.feedback', 'feedback', 'フィードバックを送る', ['feedback']),
];
