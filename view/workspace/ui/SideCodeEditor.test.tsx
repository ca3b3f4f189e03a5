// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lastAnnouncement } from '../announcer';
import { createTestController } from '../testing/testController';
import { SideCodeEditor } from './SideCodeEditor';
import { WorkspaceProvider } from './workspaceContext';

vi.mock('../../text/edit/codeEditor', () => ({
  createCodeEditor: () => {
    throw new Error('モジュールを読み込めませんでした');
  },
}));

afterEach(cleanup);

describe('a side editor that cannot load', () => {
  it('says so in place and once in the window, with no alert of its own', async () => {
    const controller = createTestController();
    const before = lastAnnouncement().count;
    render(
      <WorkspaceProvider controller={controller}>
        <SideCodeEditor
          tabId={controller.tabs.getState().activeTabId}
          side="left"
          text="one\n"
          onSave={() => undefined}
          onSaveAs={() => undefined}
        />
      </WorkspaceProvider>,
    );
    const said = 'エディタを読み込めませんでした: モジュールを読み込めませんでした';
    expect((await screen.findByText(said)).getAttribute('role')).toBeNull();
    await act(async () => undefined);
    expect(lastAnnouncement().count - before).toBe(1);
    expect(lastAnnouncement().text).toBe(said);
    expect(document.querySelector('[role=alert], [aria-live]')).toBeNull();
  });
});
