// The row of comparison tabs: a tab list in which only the active tab is in
// the keyboard order, arrow keys wrap around, Delete closes, and opening or
// closing a tab is said aloud. A tab list may hold tabs only, so the close
// buttons sit beside it in the strip and the list owns its tabs by reference;
// the active tab's close button is the next stop of the keyboard after it.

import { Plus, X } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { MAX_TABS } from '../model/sessionTabs';
import { unsavedSides } from '../model/sideEdits';
import { closeTabLabel, shownTabLabels, tabLabel } from '../model/tabLabels';

export const UNSAVED_MARK_TEXT = '未保存の変更あり';
import { useController, useTabsState } from './workspaceContext';

export const tabElementId = (tabId: string) => `comparison-session-tab-${tabId}`;
export const panelElementId = (tabId: string) => `comparison-session-panel-${tabId}`;

export function TabBar() {
  const controller = useController();
  const state = useTabsState();
  const [announcement, setAnnouncement] = useState('');
  const [focusTarget, setFocusTarget] = useState<{ id: string } | null>(null);
  const full = state.tabs.length >= MAX_TABS;

  useLayoutEffect(() => {
    if (!focusTarget) return;
    document.getElementById(tabElementId(focusTarget.id))?.focus();
  }, [focusTarget]);

  // However a tab was closed (here, Ctrl+W, the palette), the keyboard goes
  // on from the tab that became active, as it does after the close button.
  const count = state.tabs.length;
  const lastCount = useRef(count);
  useEffect(() => {
    const closed = count < lastCount.current;
    lastCount.current = count;
    if (closed) document.getElementById(tabElementId(state.activeTabId))?.focus();
  }, [count, state.activeTabId]);

  const focusTab = (id: string) => {
    controller.activateTab(id);
    setFocusTarget({ id });
  };

  const add = () => {
    const id = controller.newTab();
    if (id === undefined) return;
    setAnnouncement(`${tabLabel(controller.tabs.getState(), id)}を開きました`);
    setFocusTarget({ id });
  };

  const close = (id: string) => {
    const label = tabLabel(state, id);
    const closed = () => {
      setAnnouncement(`${label}を閉じました`);
      setFocusTarget({ id: controller.tabs.getState().activeTabId });
    };
    // Unsaved edits are asked about first; the user may keep the tab.
    const outcome = controller.requestCloseTab(id);
    if (outcome === true) closed();
    else if (outcome !== false) void outcome.then((done) => done && closed());
  };

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const count = state.tabs.length;
    let next: number | null = null;
    if (event.key === 'ArrowRight') next = (index + 1) % count;
    else if (event.key === 'ArrowLeft') next = (index - 1 + count) % count;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = count - 1;
    else if (event.key === 'Delete') {
      event.preventDefault();
      close(state.tabs[index]!.id);
      return;
    }
    if (next === null) return;
    event.preventDefault();
    focusTab(state.tabs[next]!.id);
  };

  const shownLabels = shownTabLabels(state);
  return (
    <nav className="tab-bar" aria-label="比較タブ">
      <div
        className="tab-list-owner"
        role="tablist"
        aria-label="比較セッション"
        aria-owns={state.tabs.map((tab) => tabElementId(tab.id)).join(' ')}
      />
      <div className="tab-list">
        {state.tabs.map((tab, index) => {
          const label = tabLabel(state, tab.id);
          const shown = shownLabels.get(tab.id) ?? label;
          const active = tab.id === state.activeTabId;
          const unsaved = unsavedSides(tab.workspace).length > 0;
          return (
            <div key={tab.id} className={`tab-item${active ? ' is-active' : ''}`}>
              <button
                type="button"
                role="tab"
                id={tabElementId(tab.id)}
                className="tab-button"
                aria-selected={active}
                aria-controls={panelElementId(tab.id)}
                tabIndex={active ? 0 : -1}
                title={unsaved ? `${label}（${UNSAVED_MARK_TEXT}）` : label}
                aria-label={unsaved ? `${label}（${UNSAVED_MARK_TEXT}）` : label}
                onClick={() => controller.activateTab(tab.id)}
                onKeyDown={(event) => onKeyDown(event, index)}
              >
                <span className={`tab-label${unsaved ? ' has-unsaved' : ''}`}>{shown}</span>
              </button>
              <button
                type="button"
                className="tab-close"
                aria-label={closeTabLabel(label)}
                title={closeTabLabel(label)}
                tabIndex={active ? 0 : -1}
                onClick={() => close(tab.id)}
              >
                <X size={13} aria-hidden="true" />
              </button>
            </div>
          );
        })}
      </div>
      {/* A disabled button shows no tooltip of its own in every engine; its wrapper does. */}
      <span
        className="tab-add-wrap"
        title={full ? '開ける比較は最大 8 件です' : '新しい比較を開く'}
      >
        <button
          type="button"
          className="tab-add"
          aria-label="新しい比較を開く"
          aria-description={full ? '開ける比較は最大 8 件です' : undefined}
          disabled={full}
          onClick={add}
        >
          <Plus size={15} aria-hidden="true" />
        </button>
      </span>
      <span className="visually-hidden" role="status" aria-live="polite">
        {announcement}
      </span>
    </nav>
  );
}
