// Syntax colouring through shiki's JavaScript regular-expression engine (the
// page's policy allows neither WebAssembly nor eval). Grammars load on first
// use, each in its own chunk, and lines are coloured one at a time as they are
// rendered; colours are theme variables so that the theme stays in CSS.
//
// Colouring never holds up the rows: a grammar becomes usable only after the
// next frame, so plain rows paint first, and each burst of rendering colours
// lines for a few milliseconds only; the rest stay plain until the next frame
// asks again. The first lines of a grammar are the slow ones, since the engine
// translates each of its patterns on first use.

import { createCssVariablesTheme, createHighlighterCore, type HighlighterCore } from 'shiki/core';
import type { LanguageRegistration } from 'shiki/core';
import { createJavaScriptRegexEngine } from 'shiki/engine/javascript';
import type { SyntaxLanguage } from './languages';
import type { SyntaxToken } from './lineSegments';

type GrammarModule = { default: LanguageRegistration[] };

const GRAMMARS: Readonly<Record<SyntaxLanguage, () => Promise<GrammarModule>>> = {
  typescript: () => import('shiki/langs/typescript.mjs'),
  tsx: () => import('shiki/langs/tsx.mjs'),
  javascript: () => import('shiki/langs/javascript.mjs'),
  jsx: () => import('shiki/langs/jsx.mjs'),
  python: () => import('shiki/langs/python.mjs'),
  ruby: () => import('shiki/langs/ruby.mjs'),
  java: () => import('shiki/langs/java.mjs'),
  c: () => import('shiki/langs/c.mjs'),
  cpp: () => import('shiki/langs/cpp.mjs'),
  csharp: () => import('shiki/langs/csharp.mjs'),
  go: () => import('shiki/langs/go.mjs'),
  rust: () => import('shiki/langs/rust.mjs'),
  php: () => import('shiki/langs/php.mjs'),
  html: () => import('shiki/langs/html.mjs'),
  css: () => import('shiki/langs/css.mjs'),
  scss: () => import('shiki/langs/scss.mjs'),
  json: () => import('shiki/langs/json.mjs'),
  yaml: () => import('shiki/langs/yaml.mjs'),
  markdown: () => import('shiki/langs/markdown.mjs'),
  bash: () => import('shiki/langs/bash.mjs'),
  sql: () => import('shiki/langs/sql.mjs'),
  xml: () => import('shiki/langs/xml.mjs'),
  swift: () => import('shiki/langs/swift.mjs'),
  kotlin: () => import('shiki/langs/kotlin.mjs'),
  dart: () => import('shiki/langs/dart.mjs'),
  // Single-file components are coloured as the markup around their blocks.
  markup: () => import('shiki/langs/html.mjs'),
  'objective-c': () => import('shiki/langs/objective-c.mjs'),
  'objective-cpp': () => import('shiki/langs/objective-cpp.mjs'),
  lua: () => import('shiki/langs/lua.mjs'),
  perl: () => import('shiki/langs/perl.mjs'),
  r: () => import('shiki/langs/r.mjs'),
  scala: () => import('shiki/langs/scala.mjs'),
  haskell: () => import('shiki/langs/haskell.mjs'),
  elixir: () => import('shiki/langs/elixir.mjs'),
  erlang: () => import('shiki/langs/erlang.mjs'),
  clojure: () => import('shiki/langs/clojure.mjs'),
  fsharp: () => import('shiki/langs/fsharp.mjs'),
  vb: () => import('shiki/langs/vb.mjs'),
  zig: () => import('shiki/langs/zig.mjs'),
  toml: () => import('shiki/langs/toml.mjs'),
  ini: () => import('shiki/langs/ini.mjs'),
  properties: () => import('shiki/langs/properties.mjs'),
  make: () => import('shiki/langs/make.mjs'),
  cmake: () => import('shiki/langs/cmake.mjs'),
  dockerfile: () => import('shiki/langs/dockerfile.mjs'),
  diff: () => import('shiki/langs/diff.mjs'),
  powershell: () => import('shiki/langs/powershell.mjs'),
  bat: () => import('shiki/langs/bat.mjs'),
  groovy: () => import('shiki/langs/groovy.mjs'),
  jsonc: () => import('shiki/langs/jsonc.mjs'),
  less: () => import('shiki/langs/less.mjs'),
  sass: () => import('shiki/langs/sass.mjs'),
  graphql: () => import('shiki/langs/graphql.mjs'),
  proto: () => import('shiki/langs/proto.mjs'),
  latex: () => import('shiki/langs/latex.mjs'),
  terraform: () => import('shiki/langs/terraform.mjs'),
  glsl: () => import('shiki/langs/glsl.mjs'),
  julia: () => import('shiki/langs/julia.mjs'),
  ocaml: () => import('shiki/langs/ocaml.mjs'),
  nim: () => import('shiki/langs/nim.mjs'),
};

/** The grammar name shiki registers for each language. */
const GRAMMAR_NAME: Readonly<Partial<Record<SyntaxLanguage, string>>> = { markup: 'html' };

const THEME = 'kelvorin';
/** Longer lines are left plain: one minified line could hold up the frame. */
export const MAX_COLOURED_LINE = 2000;
/** Coloured lines remembered per language; enough for several screens. */
const CACHE_LINES = 4000;
/** Time spent colouring uncached lines before the rest wait for the next frame. */
const FRAME_BUDGET_MS = 8;
/** A pause this long between lines starts a new burst with a fresh budget. */
const BURST_GAP_MS = 50;
/** Only a pathological line may take this long; the rest of it is left plain. */
const LINE_TIME_LIMIT_MS = 3000;

type LoadState = 'loading' | 'ready' | 'failed';

let highlighter: Promise<HighlighterCore> | null = null;
let ready: HighlighterCore | null = null;
const states = new Map<SyntaxLanguage, LoadState>();
const loads = new Map<SyntaxLanguage, Promise<void>>();
const caches = new Map<SyntaxLanguage, Map<string, SyntaxToken[]>>();
const listeners = new Set<() => void>();
let version = 0;
let spent = 0;
let lastColouredAt = -Infinity;
let continuation = false;

function getHighlighter(): Promise<HighlighterCore> {
  highlighter ??= createHighlighterCore({
    themes: [createCssVariablesTheme({ name: THEME, variablePrefix: '--kv-syntax-' })],
    langs: [],
    engine: createJavaScriptRegexEngine({ forgiving: true }),
  }).then((h) => (ready = h));
  return highlighter;
}

function announce(): void {
  version += 1;
  for (const listener of listeners) listener();
}

function load(language: SyntaxLanguage): Promise<void> {
  let pending = loads.get(language);
  if (pending === undefined) {
    states.set(language, 'loading');
    pending = loadGrammar(language);
    loads.set(language, pending);
  }
  return pending;
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === 'function') {
      requestAnimationFrame(() => setTimeout(resolve, 0));
    } else {
      setTimeout(resolve, 16);
    }
  });
}

/** Colours the rest after the browser has painted what is there. */
function continueNextFrame(): void {
  if (continuation) return;
  continuation = true;
  void nextFrame().then(() => {
    continuation = false;
    spent = 0;
    announce();
  });
}

async function loadGrammar(language: SyntaxLanguage): Promise<void> {
  try {
    const [h, grammar] = await Promise.all([getHighlighter(), GRAMMARS[language]()]);
    await h.loadLanguage(grammar.default);
    await nextFrame();
    states.set(language, 'ready');
  } catch {
    // Without a grammar the lines stay readable as plain text.
    states.set(language, 'failed');
  }
  announce();
}

/** Changes whenever a grammar finishes loading, for `useSyncExternalStore`. */
export function subscribeSyntax(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function syntaxVersion(): number {
  return version;
}

/** Starts loading a grammar; resolves once it can colour lines (or failed). */
export function prepareLanguage(language: SyntaxLanguage): Promise<void> {
  return load(language);
}

/**
 * Tokens of one line, or null until `prepareLanguage` has loaded its grammar,
 * when loading failed, when the line is too long to colour, or when this
 * frame's budget is spent (the view is asked to render again next frame).
 */
export function tokenizeLine(language: SyntaxLanguage, text: string): SyntaxToken[] | null {
  if (states.get(language) !== 'ready' || ready === null || text.length > MAX_COLOURED_LINE) {
    return null;
  }
  let cache = caches.get(language);
  if (cache === undefined) {
    cache = new Map();
    caches.set(language, cache);
  }
  const cached = cache.get(text);
  if (cached !== undefined) {
    // Refresh its place so that the oldest lines are the ones dropped.
    cache.delete(text);
    cache.set(text, cached);
    return cached;
  }
  const started = performance.now();
  if (started - lastColouredAt > BURST_GAP_MS) spent = 0;
  if (spent >= FRAME_BUDGET_MS) {
    continueNextFrame();
    return null;
  }
  const lines = ready.codeToTokensBase(text, {
    lang: GRAMMAR_NAME[language] ?? language,
    theme: THEME,
    tokenizeTimeLimit: LINE_TIME_LIMIT_MS,
  });
  lastColouredAt = performance.now();
  spent += lastColouredAt - started;
  const tokens: SyntaxToken[] = [];
  for (const line of lines) {
    for (const token of line) {
      tokens.push({
        start: token.offset,
        end: token.offset + token.content.length,
        color: token.color,
        fontStyle: token.fontStyle,
      });
    }
  }
  cache.set(text, tokens);
  if (cache.size > CACHE_LINES) cache.delete(cache.keys().next().value!);
  return tokens;
}
