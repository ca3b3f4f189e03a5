// Steps a person takes in the workspace, for end-to-end tests.
import { Keys, type Session } from './webdriver';

/** Types lines into a field, pressing Enter after each. */
export async function typeLines(session: Session, css: string, lines: string[]): Promise<void> {
  await session.sendKeys(css, lines.map((line) => `${line}${Keys.enter}`).join(''));
}

/** Drops files built in the page on an input slot, as a drag from the desktop would deliver them. */
export async function dropFiles(
  session: Session,
  slotIndex: number,
  files: { name: string; bytes: number[] }[],
): Promise<void> {
  await session.execute(
    `const slot = document.querySelectorAll('.input-slot')[arguments[0]];
     const transfer = new DataTransfer();
     for (const f of arguments[1]) transfer.items.add(new File([new Uint8Array(f.bytes)], f.name));
     slot.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }));
     slot.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
    [slotIndex, files],
  );
}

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

/**
 * Clicks the first enabled button whose text contains `label`, once there is one: a button that a
 * selection or a load brings shows up a moment after the step that asked for it.
 */
export async function clickButton(session: Session, label: string): Promise<void> {
  const press = () =>
    session.execute<boolean>(
      `const b = [...document.querySelectorAll('button')].find((x) => x.textContent.includes(arguments[0]) && !x.disabled);
       b?.click();
       return !!b;`,
      [label],
    );
  try {
    await session.waitFor(press);
  } catch {
    throw new Error(`no enabled button labelled ${label}`);
  }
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

/**
 * Brings the active tab back to an empty intake, whatever an earlier test
 * left on screen: back from the results, then both sides cleared.
 */
export async function freshIntake(session: Session): Promise<void> {
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(".back-control, .intake")'),
  );
  await session.execute('document.querySelector(".back-control")?.click()');
  await session.waitFor(() =>
    session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
  );
  await session.execute(
    `[...document.querySelectorAll('.intake-toolbar button')].find((b) => b.textContent.includes('すべてクリア'))?.click()`,
  );
  await session.waitFor(() =>
    session.execute<boolean>(
      `const texts = [...document.querySelectorAll('.input-slot-text')];
       return texts.length === 2 && texts.every((t) => t.value === '');`,
    ),
  );
}

/** Sets a switch of the diff view's options bar, found by its label, to `on`. */
export async function setDiffOption(session: Session, label: string, on: boolean): Promise<void> {
  await session.execute(
    `const box = [...document.querySelectorAll('.kv-diff-option')]
       .find((l) => l.textContent.includes(arguments[0]))?.querySelector('input[type="checkbox"]');
     if (!box) throw new Error('no option ' + arguments[0]);
     if (box.checked !== arguments[1]) box.click();`,
    [label, on],
  );
  await session.waitFor(() =>
    session.execute<boolean>(
      `const box = [...document.querySelectorAll('.kv-diff-option')]
         .find((l) => l.textContent.includes(arguments[0]))?.querySelector('input[type="checkbox"]');
       return !!box && box.checked === arguments[1];`,
      [label, on],
    ),
  );
}

/** Types both texts and compares them; resolves when the diff view shows. */
export async function compareTexts(session: Session, left: string, right: string): Promise<void> {
  await paste(session, 'left', left);
  await paste(session, 'right', right);
  await clickButton(session, '比較する');
  // The results take focus on their back control a frame after they show: a
  // key pressed before that would see its field lose focus again.
  await session.waitFor(() =>
    session.execute<boolean>(
      `return !!document.querySelector(".kv-diff-counter") &&
         !!document.activeElement?.classList.contains("back-control")`,
    ),
  );
}
