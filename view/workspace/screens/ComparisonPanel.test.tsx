// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createTestController } from '../testing/testController';
import { TabPanels } from './TabPanels';
import { WorkspaceProvider } from '../ui/workspaceContext';

function renderPanels() {
  const controller = createTestController();
  controller.setUp();
  render(
    <WorkspaceProvider controller={controller}>
      <TabPanels />
    </WorkspaceProvider>,
  );
  return controller;
}

afterEach(cleanup);

describe('a comparison panel', () => {
  it('previews the typed texts after a quiet moment, then shows the results', async () => {
    const controller = renderPanels();
    const [left, right] = screen.getAllByRole('textbox');
    fireEvent.change(left!, { target: { value: 'a\nb\n' } });
    fireEvent.change(right!, { target: { value: 'a\nc\n' } });
    expect(screen.getByText('入力が止まると更新します')).toBeDefined();
    await waitFor(() => expect(screen.getByText('+0 −0 ~1')).toBeDefined());
    fireEvent.click(screen.getByRole('button', { name: /比較する/ }));
    expect(controller.workspaceOf('t1')!.inputStage).toBe('results');
    await waitFor(() => expect(document.querySelector('.results .kv-diff-view')).not.toBeNull());
    expect(screen.getByText('変更前.txt ↔ 変更後.txt')).toBeDefined();
    // The diff view publishes its hunks to the tab's results store.
    expect(controller.resultsFor('t1').get('navigation')?.value).toMatchObject({ count: 1 });
  });

  it('keeps a hidden panel as it was and renders only the active one', () => {
    const controller = renderPanels();
    fireEvent.change(screen.getAllByRole('textbox')[0]!, { target: { value: 'first tab' } });
    act(() => void controller.newTab());
    const panels = document.querySelectorAll('[role="tabpanel"]');
    expect(panels).toHaveLength(2);
    expect((panels[0] as HTMLElement).hidden).toBe(true);
    expect((panels[0] as HTMLElement).querySelector('textarea')!.value).toBe('first tab');
    expect(panels[1]!.id).toBe('comparison-session-panel-t2');
  });
});
