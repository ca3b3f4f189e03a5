// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isMarkdownName } from './markdownModes';
import { createMarkdownRenderer, isAllowedImage, loadMarkdownLibraries } from './markdownRenderer';
import { stepZoom } from './mermaidDiagrams';

const origin = 'kelvorin://localhost';

async function render(source: string, mermaid = false) {
  const renderer = createMarkdownRenderer(await loadMarkdownLibraries());
  const { html, diagrams } = renderer(source, { mermaid, origin });
  const root = document.createElement('div');
  root.innerHTML = html;
  return { root, diagrams };
}

describe('Markdown rendering', () => {
  it('replaces an image on another host by the blocked placeholder and shows a data:image one', async () => {
    const { root } = await render(
      '![logo](https://example.com/a.png) ![](http://x.test/b.png) ![dot](data:image/png;base64,iVBORw0KGgo=)',
    );
    const blocked = [...root.querySelectorAll('.kv-md-blocked-image')];
    expect(blocked.map((e) => e.textContent)).toEqual([
      '外部画像はブロックされました（logo）',
      '外部画像はブロックされました',
    ]);
    expect(blocked[0]!.getAttribute('aria-label')).toBe('外部画像はブロックされました: logo');
    expect(blocked[0]!.getAttribute('title')).toBe('Blocked URL: https://example.com/a.png');
    const images = [...root.querySelectorAll('img')];
    expect(images.map((i) => i.getAttribute('alt'))).toEqual(['dot']);
  });

  it('shows images of the page itself and of blob addresses', () => {
    expect(isAllowedImage('images/a.png', origin)).toBe(true);
    expect(isAllowedImage('blob:kelvorin://localhost/1234', origin)).toBe(true);
    expect(isAllowedImage('kelvorin://localhost/logo.svg', origin)).toBe(true);
    expect(isAllowedImage('//cdn.test/a.png', origin)).toBe(false);
  });

  it('keeps raw HTML out and hardens links', async () => {
    const { root } = await render(
      '<script>alert(1)</script>\n\n<img src=x onerror=alert(1)>\n\n[a](https://example.com) [j](javascript:alert(1))',
    );
    expect(root.querySelector('script')).toBeNull();
    expect(root.querySelector('img')).toBeNull();
    expect(root.textContent).toContain('<script>alert(1)</script>');
    const links = [...root.querySelectorAll('a')];
    expect(links).toHaveLength(1);
    expect(links[0]!.getAttribute('rel')).toBe('noopener noreferrer nofollow');
  });

  it('renders tables', async () => {
    const { root } = await render('| a | b |\n|---|---|\n| 1 | 2 |\n');
    expect(root.querySelectorAll('td')).toHaveLength(2);
  });

  it('treats a mermaid fence as plain code until diagrams are switched on', async () => {
    const source = '```Mermaid\ngraph TD; A-->B\n```\n\n~~~~mermaid\nsequenceDiagram\n~~~~\n';
    const off = await render(source);
    expect(off.root.querySelectorAll('pre > code')).toHaveLength(2);
    expect(off.root.querySelector('[data-kv-mermaid]')).toBeNull();
    const on = await render(source, true);
    expect(on.diagrams).toEqual(['graph TD; A-->B\n', 'sequenceDiagram\n']);
    expect(on.root.querySelectorAll('[data-kv-mermaid]')).toHaveLength(2);
    expect((await render('```mermaidx\nA\n```\n', true)).diagrams).toEqual([]);
  });

  it('knows Markdown names and zooms diagrams between 0.5 and 3', () => {
    expect(['a.md', ' B.MARKDOWN ', 'c.mdown', 'd.mkd', 'e.mkdn'].every(isMarkdownName)).toBe(true);
    expect(isMarkdownName('notes.txt')).toBe(false);
    expect(stepZoom(1, 1)).toBe(1.1);
    expect(stepZoom(3, 1)).toBe(3);
    expect(stepZoom(0.5, -1)).toBe(0.5);
  });
});
