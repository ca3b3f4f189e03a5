// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createTestController } from '../testing/testController';
import { TabBar } from './TabBar';
import { WorkspaceProvider } from './workspaceContext';

function renderBar() {
  const controller = createTestController();
  render(
    <WorkspaceProvider controller={controller}>
      <TabBar />
    </WorkspaceProvider>,
  );
  return controller;
}

const tabs = () => screen.getAllByRole('tab');
const addButton = () => screen.getByRole('button', { name: '新しい比較を開く' });

afterEach(cleanup);

describe('the tab bar', () => {
  it('disables the add button at eight tabs and explains why', () => {
    renderBar();
    for (let i = 0; i < 7; i += 1) fireEvent.click(addButton());
    expect(tabs()).toHaveLength(8);
    expect(addButton()).toHaveProperty('disabled', true);
    expect(addButton().parentElement?.getAttribute('title')).toBe('開ける比較は最大 8 件です');
  });

  it('replaces the only tab, when closed, by a new one with a higher number', () => {
    renderBar();
    expect(tabs()[0]!.textContent).toBe('新しい比較 1');
    fireEvent.click(screen.getByRole('button', { name: '「新しい比較 1」を閉じる' }));
    expect(tabs().map((t) => t.textContent)).toEqual(['新しい比較 2']);
    expect(screen.getByRole('status').textContent).toBe('新しい比較 1を閉じました');
    expect(document.activeElement).toBe(tabs()[0]);
  });

  it('moves with wrapping arrows, Home and End, and closes with Delete', () => {
    const controller = renderBar();
    fireEvent.click(addButton());
    fireEvent.click(addButton());
    expect(screen.getByRole('status').textContent).toBe('新しい比較 3を開きました');
    expect(document.activeElement?.id).toBe('comparison-session-tab-t3');
    fireEvent.keyDown(tabs()[2]!, { key: 'ArrowRight' });
    expect(controller.tabs.getState().activeTabId).toBe('t1');
    expect(document.activeElement?.id).toBe('comparison-session-tab-t1');
    fireEvent.keyDown(tabs()[0]!, { key: 'ArrowLeft' });
    expect(controller.tabs.getState().activeTabId).toBe('t3');
    fireEvent.keyDown(tabs()[2]!, { key: 'Home' });
    fireEvent.keyDown(tabs()[0]!, { key: 'End' });
    expect(controller.tabs.getState().activeTabId).toBe('t3');
    fireEvent.keyDown(tabs()[2]!, { key: 'Delete' });
    expect(tabs()).toHaveLength(2);
    expect(document.activeElement?.id).toBe('comparison-session-tab-t2');
    expect(tabs().map((t) => t.tabIndex)).toEqual([-1, 0]);
  });

  it('keeps the close buttons out of the tab list, the active one next in the keyboard order', () => {
    renderBar();
    fireEvent.click(addButton());
    const list = screen.getByRole('tablist', { name: '比較セッション' });
    expect(list.querySelectorAll('button')).toHaveLength(0);
    expect(list.getAttribute('aria-owns')).toBe(
      tabs()
        .map((t) => t.id)
        .join(' '),
    );
    expect(screen.getByRole('navigation').contains(list)).toBe(true);
    const closers = screen.getAllByRole('button', { name: /を閉じる$/u });
    expect(closers.map((b) => b.tabIndex)).toEqual([-1, 0]);
    // Each close button follows its own tab in the document, so Tab goes from one to the other.
    const second = tabs()[1]!;
    expect(second.compareDocumentPosition(closers[1]!) & Node.DOCUMENT_POSITION_FOLLOWING).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
  });

  it('gives the focus to the tab that became active when a tab is closed from elsewhere', () => {
    const controller = renderBar();
    fireEvent.click(addButton());
    act(() => {
      addButton().focus();
      controller.closeTab('t2');
    });
    expect(document.activeElement?.id).toBe('comparison-session-tab-t1');
  });

  it('labels a tab by its file names', () => {
    const controller = renderBar();
    act(() => {
      controller.fileLoaded('t1', 'left', { content: 'a', filename: 'old.txt' });
      controller.fileLoaded('t1', 'right', { content: 'b', filename: 'new.txt' });
    });
    expect(tabs()[0]!.textContent).toBe('old.txt ↔ new.txt');
    expect(tabs()[0]!.getAttribute('aria-controls')).toBe('comparison-session-panel-t1');
  });

  it('marks a tab with unsaved edits and asks before it closes; 取り消し keeps it', async () => {
    const controller = renderBar();
    const id = controller.tabs.getState().tabs[0]!.id;
    act(() => {
      controller.tabs.updateTab(id, (w) => ({
        ...w,
        leftFile: {
          content: 'edited\n',
          filename: 'a.c',
          savedFile: { fileId: 'file-1', savedText: 'saved\n' },
        },
      }));
    });
    expect(tabs()[0]!.getAttribute('aria-label')).toMatch(/（未保存の変更あり）$/);
    fireEvent.click(screen.getByRole('button', { name: /を閉じる$/ }));
    const question = controller.choices.current();
    expect(question?.question.title).toBe('保存していない変更があります');
    await act(async () => question!.answer('cancel'));
    expect(tabs()).toHaveLength(1);
    expect(controller.tabs.getState().tabs[0]!.id).toBe(id);
  });
});
