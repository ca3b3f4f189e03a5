// "コマンドパレット": every listed command of the window, searched by a fuzzy
// match on its group, label and keywords. Choosing one closes the palette
// first and runs the command right after.

import { Command } from 'cmdk';
import { useEffect, useMemo, useRef, useState } from 'react';
import { COMMANDS } from '../commands/commandList';
import { activeCommandContext } from '../commands/useCommandKeyboard';
import type { WorkspaceController } from '../workspaceController';
import { windowAppActions } from './appActions';
import { overlays } from './overlays';
import { groupItems, paletteItems, rankItems, type PaletteItem } from './paletteModel';
import './palette.css';

export function CommandPalette({ controller }: { controller: WorkspaceController }) {
  const [query, setQuery] = useState('');
  const returnFocus = useRef<Element | null>(document.activeElement);
  const items = useMemo(
    () => paletteItems(COMMANDS, activeCommandContext(controller, windowAppActions)),
    [controller],
  );
  const groups = groupItems(rankItems(items, query));

  useEffect(() => {
    const back = returnFocus.current;
    return () => {
      if (back instanceof HTMLElement && back.isConnected) back.focus();
    };
  }, []);

  const choose = (item: PaletteItem) => {
    if (item.disabled) return;
    overlays.close();
    // After the palette is gone, so that focus and the action meet the window.
    setTimeout(() => item.entry.run(activeCommandContext(controller, windowAppActions)), 0);
  };

  return (
    <div className="palette-backdrop" onMouseDown={() => overlays.close()}>
      <div
        className="palette"
        role="dialog"
        aria-modal="true"
        aria-label="コマンドパレット"
        aria-describedby="palette-description"
        onMouseDown={(e) => e.stopPropagation()}
      >
        <p id="palette-description" className="visually-hidden">
          操作を検索して実行
        </p>
        <Command
          label="コマンドパレット"
          shouldFilter={false}
          loop
          onKeyDown={(e) => {
            if (e.key === 'Escape' || ((e.ctrlKey || e.metaKey) && e.code === 'KeyK')) {
              e.preventDefault();
              e.stopPropagation();
              overlays.close();
            }
          }}
        >
          <Command.Input
            autoFocus
            value={query}
            onValueChange={setQuery}
            placeholder="操作を検索…"
            aria-label="操作を検索…"
            className="palette-input"
          />
          <Command.List className="palette-list">
            <Command.Empty className="palette-empty">該当する操作が見つかりません</Command.Empty>
            {groups.map(([group, list]) => (
              <Command.Group key={group} heading={group} className="palette-group">
                {list.map((item) => (
                  <Command.Item
                    key={item.id}
                    value={item.id}
                    disabled={item.disabled}
                    onSelect={() => choose(item)}
                    className="palette-item"
                  >
                    <span>{item.label}</span>
                    {item.shortcut && <kbd className="palette-kbd">{item.shortcut}</kbd>}
                  </Command.Item>
                ))}
              </Command.Group>
            ))}
          </Command.List>
        </Command>
      </div>
    </div>
  );
}
