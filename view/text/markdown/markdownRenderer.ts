// Markdown rendered for looking at, safely: CommonMark with tables and raw
// HTML off, then sanitized. Images load only from data:image, blob: and the
// page's own origin; any other address becomes a placeholder that names it.
// Diagram fences stay plain code unless diagrams are switched on, and then
// become empty holders that the view fills with the drawn diagram.

import type DOMPurifyType from 'dompurify';
import type MarkdownIt from 'markdown-it';

export const BLOCKED_IMAGE = '外部画像はブロックされました';

export interface MarkdownLibraries {
  readonly MarkdownIt: typeof MarkdownIt;
  readonly purify: typeof DOMPurifyType;
}

/** The libraries, each in its own chunk, loaded once. */
let loading: Promise<MarkdownLibraries> | null = null;
export function loadMarkdownLibraries(): Promise<MarkdownLibraries> {
  loading ??= Promise.all([import('markdown-it'), import('dompurify')]).then(
    ([markdownIt, dompurify]) => ({ MarkdownIt: markdownIt.default, purify: dompurify.default }),
  );
  return loading;
}

/** Whether an image address may be loaded: data:image, blob: or the page's own origin. */
export function isAllowedImage(src: string, origin: string): boolean {
  const address = src.trim();
  if (/^data:image\//i.test(address) || /^blob:/i.test(address)) return true;
  // No scheme (and not protocol-relative): an address relative to the page.
  if (!/^[a-z][a-z0-9+.-]*:/i.test(address) && !address.startsWith('//')) return true;
  try {
    // Scheme and host, since the URL parser gives custom schemes an opaque origin.
    const page = new URL(`${origin}/`);
    const url = new URL(address, page);
    return url.protocol === page.protocol && url.host === page.host;
  } catch {
    return false;
  }
}

const MERMAID_INFO = /^mermaid(?:\s|$)/i;

export function isMermaidInfo(info: string): boolean {
  return MERMAID_INFO.test(info.trim());
}

export interface RenderOptions {
  readonly mermaid: boolean;
  /** The page's origin, whose images may load. */
  readonly origin: string;
}

export interface RenderedMarkdown {
  readonly html: string;
  /** Diagram sources, in the order of their holders (`data-kv-mermaid` = index). */
  readonly diagrams: readonly string[];
}

export function createMarkdownRenderer(libraries: MarkdownLibraries) {
  const { MarkdownIt: Md, purify } = libraries;
  return (source: string, options: RenderOptions): RenderedMarkdown => {
    const md = new Md({ html: false, linkify: false, typographer: false });
    const escape = md.utils.escapeHtml;
    const diagrams: string[] = [];
    const defaultFence = md.renderer.rules.fence!;
    md.renderer.rules.fence = (tokens, index, opts, env, self) => {
      const token = tokens[index]!;
      if (options.mermaid && isMermaidInfo(token.info)) {
        diagrams.push(token.content);
        return `<div class="kv-md-mermaid" data-kv-mermaid="${diagrams.length - 1}"><pre class="kv-md-mermaid-source">${escape(token.content)}</pre></div>\n`;
      }
      return defaultFence(tokens, index, opts, env, self);
    };
    md.renderer.rules.image = (tokens, index) => {
      const token = tokens[index]!;
      const src = String(token.attrGet('src') ?? '');
      const alt = token.children
        ? md.renderer.renderInlineAsText(token.children, md.options, {})
        : '';
      if (isAllowedImage(src, options.origin)) {
        const title = token.attrGet('title');
        const titled = title === null || title === '' ? '' : ` title="${escape(String(title))}"`;
        return `<img src="${escape(src)}" alt="${escape(alt)}"${titled}>`;
      }
      const label = alt === '' ? BLOCKED_IMAGE : `${BLOCKED_IMAGE}: ${alt}`;
      const text = alt === '' ? BLOCKED_IMAGE : `${BLOCKED_IMAGE}（${alt}）`;
      return `<span class="kv-md-blocked-image" role="img" aria-label="${escape(label)}" title="${escape(`Blocked URL: ${src}`)}">${escape(text)}</span>`;
    };
    // Links never open inside the window; they say where they lead.
    md.renderer.rules.link_open = (tokens, index, opts, _env, self) => {
      const token = tokens[index]!;
      token.attrSet('rel', 'noopener noreferrer nofollow');
      token.attrSet('target', '_blank');
      return self.renderToken(tokens, index, opts);
    };
    const html = md.render(source);
    const clean = purify.sanitize(html, {
      USE_PROFILES: { html: true },
      ADD_ATTR: ['target', 'data-kv-mermaid'],
      // The default list without blob:, which images of the page's own files use.
      ALLOWED_URI_REGEXP: /^(?:(?:https?|mailto|tel|blob):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i,
      FORBID_TAGS: ['style', 'form', 'input', 'button', 'iframe', 'object', 'embed'],
    });
    return { html: clean, diagrams };
  };
}

export type MarkdownRenderer = ReturnType<typeof createMarkdownRenderer>;
