// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { focusWhenDrawn } from './deferredFocus';

afterEach(() => document.body.replaceChildren());

function button(name: string): HTMLButtonElement {
  const element = document.createElement('button');
  element.textContent = name;
  document.body.append(element);
  return element;
}

/** A frame that comes when the test says so. */
function frame() {
  let pending: (() => void) | null = null;
  return {
    schedule: (run: () => void) => {
      pending = run;
    },
    come: () => pending?.(),
  };
}

describe('a focus asked for the next frame', () => {
  it.each([
    ['the keyboard stayed where it was asked from', 'stays', 'target'],
    ['the keyboard was lost with the element it was on', 'lost', 'target'],
    ['the keyboard went elsewhere meanwhile', 'moved', 'elsewhere'],
  ] as const)('when %s (%s), ends on the %s', (_, meanwhile, endsOn) => {
    const from = button('比較する');
    const target = button('入力に戻る');
    const elsewhere = button('タブ');
    from.focus();
    const next = frame();
    focusWhenDrawn(() => target, next.schedule);
    if (meanwhile === 'lost') from.remove();
    if (meanwhile === 'moved') elsewhere.focus();
    next.come();
    expect(document.activeElement).toBe(endsOn === 'target' ? target : elsewhere);
  });

  it('does nothing when what it was asked to focus is not drawn', () => {
    const from = button('比較する');
    from.focus();
    const next = frame();
    focusWhenDrawn(() => null, next.schedule);
    next.come();
    expect(document.activeElement).toBe(from);
  });
});
