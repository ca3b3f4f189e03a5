// Steps a person takes in the workspace, for end-to-end tests.
import type { Session } from './webdriver';

/** Puts a text into a side's field at once, as a paste would. */
export async function paste(session: Session, side: 'left' | 'right', text: string): Promise<void> {
  await session.execute(
    `const field = document.querySelector('.input-slot[data-side="' + arguments[0] + '"] textarea');
     const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
     setValue.call(field, arguments[1]);
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
    [side, text],
  );
}

/** Clicks the first button whose text contains `label`. */
export async function clickButton(session: Session, label: string): Promise<void> {
  const clicked = await session.execute<boolean>(
    `const b = [...document.querySelectorAll('button')].find((x) => x.textContent.includes(arguments[0]) && !x.disabled);
     b?.click();
     return !!b;`,
    [label],
  );
  if (!clicked) throw new Error(`no enabled button labelled ${label}`);
}

export const textOf = (session: Session, css: string) =>
  session.execute<string | null>(
    'return document.querySelector(arguments[0])?.textContent ?? null',
    [css],
  );

export const waitForText = (session: Session, css: string, text: string) =>
  session.waitFor(() =>
    session.execute<boolean>(
      'const e = document.querySelector(arguments[0]); return !!e && e.textContent.includes(arguments[1]);',
      [css, text],
    ),
  );

/** Types both texts and compares them; resolves when the diff view shows. */
export async function compareTexts(session: Session, left: string, right: string): Promise<void> {
  await paste(session, 'left', left);
  await paste(session, 'right', right);
  await clickButton(session, '比較する');
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".kv-diff-counter")'),
  );
}
