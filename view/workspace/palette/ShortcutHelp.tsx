// "キーボードショートカット": the window's shortcuts in four groups.

import { useEffect, useRef } from 'react';
import { COMMANDS } from '../commands/commandList';
import { overlays } from './overlays';

const KNOWN = new Set(COMMANDS.map((e) => e.command.id));
import './palette.css';

// A row names the command it describes; a command the window does not have
// (yet) is not listed. Rows without one are keys of their own views.
type Row = readonly [keys: string, label: string, command?: string];

const GROUPS: readonly (readonly [string, readonly Row[]])[] = [
  [
    '比較',
    [
      ['Ctrl+Enter', '比較する', 'comparison.start'],
      ['Alt+N', '新しい比較タブ', 'comparison.new'],
      ['Ctrl+W', '比較タブを閉じる', 'comparison.close'],
      ['Alt+S', '変更前と変更後を入れ替え', 'file.swap'],
      ['Alt+M', 'マージを開始 / 終了', 'comparison.merge'],
      ['Ctrl+S', 'ライブラリに保存', 'library.save'],
    ],
  ],
  [
    '移動',
    [
      ['Alt+↓', '次の差分', 'diff.next'],
      ['Alt+↑', '前の差分', 'diff.previous'],
      ['Alt+Shift+↓', '変更一覧の次の項目', 'outline.next'],
      ['Alt+Shift+↑', '変更一覧の前の項目', 'outline.previous'],
      ['Ctrl+F', '差分内を検索', 'diff.search'],
      ['← / →', '比較タブを切り替え（タブにフォーカス中）'],
      ['Home / End', '最初 / 最後の比較タブ（タブにフォーカス中）'],
      ['Delete', '比較タブを閉じる（タブにフォーカス中）'],
    ],
  ],
  [
    '表示',
    [
      ['Alt+1', '左右表示', 'view.split'],
      ['Alt+2', '統合表示', 'view.unified'],
      ['Alt+U', '左右表示 / 統合表示を切り替え', 'view.toggle-layout'],
      ['Alt+I', '文字単位のハイライト', 'opt.inline'],
      ['Alt+E', '空白文字を表示', 'opt.ws-show'],
      ['Alt+W', '空白の違いを無視', 'opt.ws-ignore'],
      ['Alt+O', 'JSON / YAML のキー順を無視'],
      ['Alt+[', '変更一覧を開閉', 'view.outline'],
      ['Alt+]', 'インスペクタを開閉', 'view.inspector'],
    ],
  ],
  [
    'レビュー',
    [
      ['Alt+A', 'AI 要約', 'review.summary'],
      ['Ctrl+Shift+C', 'URL で共有', 'review.share'],
      ['Ctrl+K', 'コマンドパレット', 'palette.toggle'],
      ['?', 'ショートカット一覧', 'help.shortcuts'],
      ['Esc', 'ダイアログ・検索・コメント入力を閉じる'],
    ],
  ],
];

export function ShortcutHelp() {
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const back = document.activeElement;
    closeButton.current?.focus();
    return () => {
      if (back instanceof HTMLElement && back.isConnected) back.focus();
    };
  }, []);
  return (
    <div className="palette-backdrop" onMouseDown={() => overlays.close()}>
      <div
        className="shortcut-help"
        role="dialog"
        aria-modal="true"
        aria-labelledby="shortcut-help-title"
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            overlays.close();
          }
        }}
      >
        <div className="shortcut-help-head">
          <h2 id="shortcut-help-title">キーボードショートカット</h2>
          <button
            ref={closeButton}
            type="button"
            className="icon-button"
            aria-label="ショートカットヘルプを閉じる"
            onClick={() => overlays.close()}
          >
            ×
          </button>
        </div>
        <div className="shortcut-help-groups">
          {GROUPS.map(([group, rows]) => (
            <section key={group}>
              <h3>{group}</h3>
              <dl>
                {rows
                  .filter(([, , command]) => command === undefined || KNOWN.has(command))
                  .map(([keys, label]) => (
                    <div key={label} className="shortcut-help-row">
                      <dt>
                        <kbd>{keys}</kbd>
                      </dt>
                      <dd>{label}</dd>
                    </div>
                  ))}
              </dl>
            </section>
          ))}
        </div>
        <p className="settings-hint">
          文字入力中と日本語の変換中は、ショートカットは反応しません。すべての操作は
          <kbd>Ctrl+K</kbd> のコマンドパレットからも実行できます。
        </p>
      </div>
    </div>
  );
}
