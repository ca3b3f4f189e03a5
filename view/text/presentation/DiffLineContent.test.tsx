// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DiffLineContent, type DiffLineContentProps } from './DiffLineContent';

afterEach(cleanup);

function line(props: Partial<DiffLineContentProps> & { content: string }) {
  const { container } = render(
    <div>
      <DiffLineContent
        tokens={null}
        inline={[]}
        hits={[]}
        showWhitespace={false}
        markTone="added"
        {...props}
      />
    </div>,
  );
  return container.firstElementChild as HTMLElement;
}

describe('DiffLineContent', () => {
  it('keeps markup-like text and entities as text while marks cut through them', () => {
    const content = '<b>&amp;</b>';
    const root = line({
      content,
      tokens: [
        { start: 0, end: 3, color: 'var(--kv-syntax-token-keyword)' },
        { start: 3, end: 8 },
        { start: 8, end: 12, color: 'var(--kv-syntax-token-keyword)' },
      ],
      inline: [[1, 5]],
      hits: [{ start: 4, end: 10, active: true }],
    });
    expect(root.textContent).toBe(content);
    expect(root.querySelector('b')).toBeNull();
    const inline = root.querySelector('mark.kv-inline--added')!;
    expect(inline.textContent).toBe('b>&a');
    const hits = [...root.querySelectorAll('mark.kv-hit--active')].map((m) => m.textContent);
    expect(hits.join('')).toBe('amp;</');
    expect(root.querySelector('[style*="token-keyword"]')?.textContent).toBe('<');
  });

  it('shows spaces and tabs as glyphs when whitespace is shown', () => {
    const root = line({ content: 'a b\tc', showWhitespace: true });
    expect(root.textContent).toBe('a·b→c');
    expect(root.querySelector('.kv-ws--space')?.textContent).toBe('·');
    expect(root.querySelector('.kv-ws--tab')?.textContent).toBe('→');
  });

  it('shows whitespace as it is otherwise', () => {
    expect(line({ content: 'a b\tc' }).textContent).toBe('a b\tc');
  });
});
