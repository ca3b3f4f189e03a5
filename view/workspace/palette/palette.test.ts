// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { AppActions } from '../commands/appCommands';
import { COMMANDS, type CommandContext } from '../commands/commandList';
import { dispatchKey } from '../commands/keyboardDispatcher';
import { activeCommandContext } from '../commands/useCommandKeyboard';
import { createTestController } from '../testing/testController';
import {
  fuzzyScore,
  groupItems,
  NOT_IN_PALETTE,
  PALETTE_ORDER,
  paletteItems,
  rankItems,
} from './paletteModel';

function actions(): AppActions & { said: string[] } {
  const said: string[] = [];
  let accessible = false;
  return {
    said,
    togglePalette: vi.fn(),
    toggleHelp: vi.fn(),
    openSettings: vi.fn(),
    accessiblePalette: () => accessible,
    setAccessiblePalette: (on) => (accessible = on),
    setTheme: vi.fn(),
    hasLink: () => false,
    openLink: vi.fn(),
    announce: (text) => said.push(text),
    panelOpen: () => false,
    setPanelOpen: vi.fn(),
    showPanelTab: vi.fn(),
  };
}

function setUp() {
  const controller = createTestController();
  controller.setUp();
  const app = actions();
  const context = (): CommandContext => activeCommandContext(controller, app);
  return { controller, app, context };
}

function key(init: KeyboardEventInit & { code: string }, target: EventTarget = document.body) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

describe('the palette over a comparison', () => {
  it('lists every command of the window, and only those', () => {
    const ids = COMMANDS.map((e) => e.command.id).filter((id) => !NOT_IN_PALETTE.has(id));
    expect(new Set(PALETTE_ORDER.map(([id]) => id))).toEqual(new Set(ids));
  });

  it('offers merging, the side panels, review, sharing, export and the library', () => {
    const { controller, context } = setUp();
    const tabId = controller.tabs.getState().activeTabId;
    controller.changeInputText(tabId, 'left', 'a\nb\n');
    controller.changeInputText(tabId, 'right', 'a\nc\n');
    controller.startComparison(tabId);
    const labels = paletteItems(COMMANDS, context())
      .filter((item) => !item.disabled)
      .map((item) => item.label);
    for (const label of [
      'マージを開始 / 終了',
      '変更一覧を開閉',
      'サイドパネルを開閉',
      'レビューを開く',
      'コメントを開く',
      'URL で共有',
      'レポート・パッチを出力',
      'ライブラリを開く',
      'ライブラリに保存',
      '現在の比較タブを閉じる',
    ]) {
      expect(labels).toContain(label);
    }
  });

  it('closes the tab with Ctrl+W, also from a text field', () => {
    const { controller, context } = setUp();
    controller.newTab();
    const before = controller.tabs.getState().tabs.length;
    const field = document.createElement('textarea');
    document.body.append(field);
    expect(dispatchKey(COMMANDS, context(), key({ code: 'KeyW', ctrlKey: true }, field))).toBe(
      true,
    );
    expect(controller.tabs.getState().tabs.length).toBe(before - 1);
  });
});

describe('the window shortcuts', () => {
  it('read the physical key with Alt, so Alt+N opens a tab on another layout too', () => {
    const { controller, context } = setUp();
    const before = controller.tabs.getState().tabs.length;
    expect(dispatchKey(COMMANDS, context(), key({ code: 'KeyN', key: 'т', altKey: true }))).toBe(
      true,
    );
    expect(controller.tabs.getState().tabs.length).toBe(before + 1);
  });

  it('stay silent while typing in a field and while an input method composes', () => {
    const { controller, context } = setUp();
    const before = controller.tabs.getState().tabs.length;
    const field = document.createElement('textarea');
    document.body.append(field);
    expect(dispatchKey(COMMANDS, context(), key({ code: 'KeyN', altKey: true }, field))).toBe(
      false,
    );
    expect(
      dispatchKey(COMMANDS, context(), key({ code: 'KeyN', altKey: true, isComposing: true })),
    ).toBe(false);
    expect(controller.tabs.getState().tabs.length).toBe(before);
  });

  it('open the palette with Ctrl+K and the help with ?, and announce toggles', () => {
    const { app, context, controller } = setUp();
    dispatchKey(COMMANDS, context(), key({ code: 'KeyK', key: 'k', ctrlKey: true }));
    dispatchKey(COMMANDS, context(), key({ code: 'Slash', key: '?', shiftKey: true }));
    expect(app.togglePalette).toHaveBeenCalledOnce();
    expect(app.toggleHelp).toHaveBeenCalledOnce();
    const tabId = controller.tabs.getState().activeTabId!;
    dispatchKey(COMMANDS, context(), key({ code: 'KeyW', altKey: true }));
    expect(controller.workspaceOf(tabId)?.ignoreWhitespace).toBe(true);
    dispatchKey(COMMANDS, context(), key({ code: 'KeyW', altKey: true }));
    expect(app.said).toEqual(['空白の違いを無視: オン', '空白の違いを無視: オフ']);
  });
});

describe('the command palette', () => {
  it('lists the commands in their groups and order, with their shortcuts', () => {
    const { context } = setUp();
    const items = paletteItems(COMMANDS, context());
    const groups = groupItems(items).map(([g, list]) => [g, list.map((i) => i.label)]);
    expect(groups[0]).toEqual([
      '比較',
      [
        '比較する',
        '新しい比較',
        '変更前と変更後を入れ替え',
        'サンプルで試す',
        '現在の比較をクリア',
      ],
    ]);
    expect(items.find((i) => i.id === 'comparison.new')?.shortcut).toBe('Alt+N');
    expect(items.find((i) => i.id === 'help.shortcuts')?.shortcut).toBe('?');
    // Shown only while results are on screen.
    expect(items.some((i) => i.id === 'comparison.edit')).toBe(false);
    expect(items.find((i) => i.id === 'settings.palette')?.label).toBe('色覚に配慮した配色にする');
  });

  it('ranks by a fuzzy subsequence of group, label and keywords, best first', () => {
    const { context } = setUp();
    const items = paletteItems(COMMANDS, context());
    expect(rankItems(items, 'dark')[0]?.id).toBe('settings.theme.dark');
    expect(
      rankItems(items, 'テーマ')
        .map((i) => i.id)
        .slice(0, 3),
    ).toEqual(['settings.theme.light', 'settings.theme.dark', 'settings.theme.system']);
    expect(rankItems(items, 'swap')[0]?.id).toBe('file.swap');
    expect(rankItems(items, 'zzqx')).toEqual([]);
    expect(fuzzyScore('ntab', 'new tab')).toBeGreaterThan(fuzzyScore('ntab', 'no strange tab'));
    expect(fuzzyScore('abc', 'cab')).toBe(-1);
  });
});
