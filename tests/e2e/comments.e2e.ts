// Comments from the diff itself: the bubble beside a line number opens the
// comment form on that line, the line then carries a mark, and the comments
// tab lists the comment and goes back to its line.
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { compareTexts, freshIntake } from './workspacePage';

const app = runProgramForFile();

describe('comments in the diff', () => {
  it('adds a comment from the gutter bubble and marks its line', async () => {
    const { session } = app;
    await freshIntake(session);
    const left = Array.from({ length: 30 }, (_, i) => `line ${i + 1}`).join('\n') + '\n';
    await compareTexts(session, left, left.replace('line 12\n', 'line twelve\n'));
    const cell = '.kv-diff-gutter[data-side="right"][data-line="12"]';
    await session.waitFor(() =>
      session.execute<boolean>(`return !!document.querySelector('${cell} .kv-comment-add')`),
    );
    // On the bubble itself, as the pointer shows it there: a changed line's gutter also holds
    // the arrow that takes the change across, under the cell's middle.
    const bubble = await session.execute<{ x: number; y: number }>(
      `const r = document.querySelector('${cell} .kv-comment-add').getBoundingClientRect();
       return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    );
    await session.clickPoint(bubble.x, bubble.y);
    // The comments tab opens with its form on that line and the keyboard in its text field.
    await session.waitFor(() =>
      session.execute<boolean>(
        `const form = document.querySelector('.comment-form');
         return !!form && form.querySelector('select').value === 'right' &&
           form.querySelector('input[type="number"]').value === '12' &&
           document.activeElement === form.querySelector('textarea');`,
      ),
    );
    await session.typeText('ここは数字で書く');
    await session.execute(`document.querySelector('.comment-form button[type="submit"]').click()`);
    await session.waitFor(() =>
      session.execute<boolean>(`return !!document.querySelector('${cell} .kv-comment-mark')`),
    );
    const listed = await session.execute<string>(
      `return document.querySelector('.comment-list')?.textContent ?? ''`,
    );
    expect(listed).toContain('ここは数字で書く');
    expect(listed).toContain('変更後 · 行 12');
    expect(
      await session.execute<number>(`return document.querySelectorAll('.kv-comment-mark').length`),
    ).toBe(1);
    await app.screenshot('comment-mark.png');
  });
});
