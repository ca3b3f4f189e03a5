// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import type { LineComment } from '../review/lineComments';
import { CommentList } from './CommentList';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const comments: LineComment[] = Array.from({ length: 10_000 }, (_, i) => ({
  id: `c${i}`,
  side: i % 2 === 0 ? 'left' : 'right',
  lineNo: i + 1,
  text: `コメント ${i + 1}`,
  author: 'You',
  createdAt: '09:00',
  resolved: false,
}));

describe('a list of ten thousand comments', () => {
  it('draws only those in view and around them, and the others as it scrolls', async () => {
    const host = document.createElement('div');
    document.body.append(host);
    const root = createRoot(host);
    const props = {
      comments,
      editing: null,
      onEdit: () => undefined,
      onReveal: () => undefined,
      onChange: () => undefined,
    };
    await act(async () => root.render(<CommentList {...props} />));
    const drawn = () => [...host.querySelectorAll('li')].map((li) => li.textContent ?? '');
    expect(drawn().length).toBeLessThan(40);
    expect(drawn()[0]).toContain('行 1');
    const list = host.querySelector('ul')!;
    expect(list.getAttribute('aria-setsize')).toBe('10000');
    // The whole list keeps its height, so the scroll bar is that of ten thousand comments.
    expect(parseFloat(list.style.paddingBottom)).toBeGreaterThan(9000 * 96);

    const scroller = host.querySelector<HTMLDivElement>('.comment-scroller')!;
    await act(async () => {
      scroller.scrollTop = 5000 * (96 + 8);
      scroller.dispatchEvent(new Event('scroll'));
    });
    expect(drawn().length).toBeLessThan(40);
    expect(drawn().some((t) => t.includes('行 5001'))).toBe(true);
    expect(host.querySelector('[data-comment-id="c0"]')).toBeNull();
    await act(async () => root.unmount());
  });
});
