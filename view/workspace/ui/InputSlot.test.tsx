// @vitest-environment jsdom
import { cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LARGE_TEXT_CHARACTERS } from '../intake/largeText';
import { createTestController } from '../testing/testController';
import type { WorkspaceController } from '../workspaceController';
import { IntakeScreen } from './IntakeScreen';
import { PanelProvider, WorkspaceProvider } from './workspaceContext';

function renderIntake() {
  const controller = createTestController({ draw: () => 'tab' });
  const view = (c: WorkspaceController) => (
    <WorkspaceProvider controller={c}>
      <PanelProvider info={{ tabId: 'tab', active: true, results: c.resultsFor('tab') }}>
        <IntakeScreen workspace={c.workspaceOf('tab')!} />
      </PanelProvider>
    </WorkspaceProvider>
  );
  const result = render(view(controller));
  controller.tabs.subscribe(() => result.rerender(view(controller)));
  return controller;
}

const leftField = () =>
  document.querySelector<HTMLTextAreaElement>('.input-slot[data-side="left"] textarea');
const longText = (lines: number) =>
  Array.from({ length: lines }, (_, i) => `${String(i).padStart(8, '0')} の行\n`).join('');

afterEach(cleanup);

describe('a long text in an input slot', () => {
  it('shows its opening lines in place of the text area until the user asks to edit it', () => {
    const controller = renderIntake();
    const text = longText(20_000);
    expect(text.length).toBeGreaterThan(LARGE_TEXT_CHARACTERS);
    fireEvent.change(leftField()!, { target: { value: text } });
    expect(leftField()).toBeNull();
    const opening = document.querySelector('.input-slot[data-side="left"] pre')!.textContent!;
    expect(opening.split('\n')).toHaveLength(201);
    expect(screen.getByText(/20,000 行・/)).toBeDefined();
    expect(controller.workspaceOf('tab')!.leftFile.content).toBe(text);

    fireEvent.click(screen.getByRole('button', { name: '全文を編集' }));
    expect(leftField()!.value).toBe(text);
    fireEvent.change(leftField()!, { target: { value: `${text}追記\n` } });
    expect(leftField()!.value).toBe(`${text}追記\n`);
  });

  it('takes a long paste without handing it to the text area, keeping the text around the selection', () => {
    const controller = renderIntake();
    fireEvent.change(leftField()!, { target: { value: '前[]後' } });
    const field = leftField()!;
    field.setSelectionRange(2, 2);
    const pasted = longText(20_000);
    const paste = createEvent.paste(field, {
      clipboardData: { getData: (type: string) => (type === 'text/plain' ? pasted : '') },
    });
    fireEvent(field, paste);
    expect(paste.defaultPrevented).toBe(true);
    expect(controller.workspaceOf('tab')!.leftFile.content).toBe(`前[${pasted}]後`);
    expect(leftField()).toBeNull();
  });

  it('leaves a short paste to the text area', () => {
    renderIntake();
    const field = leftField()!;
    const paste = createEvent.paste(field, { clipboardData: { getData: () => 'short' } });
    fireEvent(field, paste);
    expect(paste.defaultPrevented).toBe(false);
  });
});
