// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useCommandKeyboard } from '../commands/useCommandKeyboard';
import { createTestController } from '../testing/testController';
import type { WorkspaceController } from '../workspaceController';
import { IntakeScreen } from './IntakeScreen';
import { PanelProvider, WorkspaceProvider } from './workspaceContext';

function Keys({ controller }: { controller: WorkspaceController }) {
  useCommandKeyboard(controller);
  return null;
}

function renderIntake() {
  const controller = createTestController({ draw: () => 'tab' });
  const view = (c: WorkspaceController) => (
    <WorkspaceProvider controller={c}>
      <Keys controller={c} />
      <PanelProvider info={{ tabId: 'tab', active: true, results: c.resultsFor('tab') }}>
        <IntakeScreen workspace={c.workspaceOf('tab')!} />
      </PanelProvider>
    </WorkspaceProvider>
  );
  const result = render(view(controller));
  controller.tabs.subscribe(() => result.rerender(view(controller)));
  return controller;
}

const textAreas = () => screen.getAllByRole('textbox') as HTMLTextAreaElement[];
const sideField = (side: string) =>
  document.querySelector(`.input-slot[data-side="${side}"] textarea`)!;

afterEach(cleanup);

describe('the intake', () => {
  it('gives two 600,000-character texts no live diff but compares them on 比較する', () => {
    const controller = renderIntake();
    // A long text leaves its side's text area for its opening lines, so the right one is found by side.
    fireEvent.change(textAreas()[0]!, { target: { value: 'a'.repeat(600_000) } });
    fireEvent.change(sideField('right'), { target: { value: 'b'.repeat(600_000) } });
    expect(screen.getByText('1,200,000 文字は「比較する」で比較します')).toBeDefined();
    expect(document.querySelector('.kv-diff-view')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /比較する/ }));
    expect(controller.workspaceOf('tab')!.inputStage).toBe('results');
  });

  it('says what is missing and keeps 比較する disabled until both sides have input', () => {
    renderIntake();
    const start = screen.getByRole('button', { name: /比較する/ }) as HTMLButtonElement;
    expect(start.disabled).toBe(true);
    expect(screen.getByText('左右にテキストを入力するか、ファイルを選んでください')).toBeDefined();
    fireEvent.change(textAreas()[0]!, { target: { value: 'x' } });
    expect(screen.getByText('変更後を入力してください')).toBeDefined();
  });

  it('starts with Ctrl+Enter, but not while an input method is composing', () => {
    const controller = renderIntake();
    fireEvent.change(textAreas()[0]!, { target: { value: 'x' } });
    fireEvent.change(textAreas()[1]!, { target: { value: 'y' } });
    fireEvent.keyDown(textAreas()[1]!, {
      key: 'Enter',
      code: 'Enter',
      ctrlKey: true,
      isComposing: true,
    });
    expect(controller.workspaceOf('tab')!.inputStage).toBe('editing');
    fireEvent.keyDown(textAreas()[1]!, {
      key: 'Process',
      code: 'Enter',
      ctrlKey: true,
      keyCode: 229,
    });
    expect(controller.workspaceOf('tab')!.inputStage).toBe('editing');
    fireEvent.keyDown(textAreas()[1]!, { key: 'Enter', code: 'Enter', ctrlKey: true });
    expect(controller.workspaceOf('tab')!.inputStage).toBe('results');
  });

  it('swaps the sides with Alt+S by the physical key, whatever the layout types', () => {
    const controller = renderIntake();
    fireEvent.change(textAreas()[0]!, { target: { value: 'left' } });
    fireEvent.keyDown(document.body, { key: 'ß', code: 'KeyS', altKey: true });
    expect(controller.workspaceOf('tab')!.rightFile.content).toBe('left');
    fireEvent.click(screen.getByRole('button', { name: /元に戻す/ }));
    expect(controller.workspaceOf('tab')!.leftFile.content).toBe('left');
  });

  it('swaps with Alt+S wherever focus is after a click on 入れ替え, but not in a text area or while composing', () => {
    const controller = renderIntake();
    fireEvent.change(textAreas()[0]!, { target: { value: 'left' } });
    const swap = screen.getByRole('button', { name: /入れ替え/ });
    expect(swap.getAttribute('title')).toBe('変更前と変更後を入れ替え (Alt+S)');
    fireEvent.click(swap);
    expect(controller.workspaceOf('tab')!.rightFile.content).toBe('left');
    // Focus on the page itself, as after the panel re-renders under the button.
    (document.activeElement as HTMLElement | null)?.blur();
    fireEvent.keyDown(document.body, { key: 's', code: 'KeyS', altKey: true, isComposing: true });
    expect(controller.workspaceOf('tab')!.rightFile.content).toBe('left');
    fireEvent.keyDown(textAreas()[1]!, { key: 's', code: 'KeyS', altKey: true });
    expect(controller.workspaceOf('tab')!.rightFile.content).toBe('left');
    fireEvent.keyDown(document.body, { key: 's', code: 'KeyS', altKey: true });
    expect(controller.workspaceOf('tab')!.leftFile.content).toBe('left');
  });
});
