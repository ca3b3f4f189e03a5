import { describe, expect, it, vi } from 'vitest';
import type { SyntaxLanguage } from './languages';
import { MAX_COLOURED_LINE, prepareLanguage, tokenizeLine } from './syntaxHighlighter';

/** Waits out the frame budget: a busy frame leaves lines for the next one. */
async function colouredLine(language: SyntaxLanguage, line: string) {
  let tokens: ReturnType<typeof tokenizeLine> = null;
  await vi.waitFor(() => {
    tokens = tokenizeLine(language, line);
    expect(tokens).not.toBeNull();
  });
  return tokens!;
}

describe('syntax colouring', () => {
  it('leaves lines plain until their grammar has loaded', () => {
    expect(tokenizeLine('python', 'x = 1')).toBeNull();
  });

  it('colours a line with theme variables and tokens that cover it by offset', async () => {
    await prepareLanguage('typescript');
    const line = 'const a = "x"; // note';
    const tokens = await colouredLine('typescript', line);
    expect(tokens[0]).toMatchObject({ start: 0, end: 5 });
    expect(tokens.every((t, i) => i === 0 || tokens[i - 1]!.end === t.start)).toBe(true);
    expect(tokens[tokens.length - 1]!.end).toBe(line.length);
    expect(tokens.every((t) => t.color?.startsWith('var(--kv-syntax-'))).toBe(true);
    const comment = tokens.find((t) => line.slice(t.start, t.end) === '// note');
    expect(comment?.color).toContain('token-comment');
  });

  it('colours the markup of single-file components with the HTML grammar', async () => {
    await prepareLanguage('markup');
    const tokens = await colouredLine('markup', '<div class="a">&amp;</div>');
    expect(tokens.length).toBeGreaterThan(3);
  });

  it('leaves very long lines plain', async () => {
    await prepareLanguage('typescript');
    expect(tokenizeLine('typescript', 'x'.repeat(MAX_COLOURED_LINE + 1))).toBeNull();
  });

  it.each<[SyntaxLanguage, string]>([
    ['cpp', '#if __cplusplus >= 201402L // C++14'],
    ['objective-c', '@interface View : NSObject'],
    ['objective-cpp', '@implementation View'],
    ['lua', 'local x = 1 -- note'],
    ['perl', 'my $x = 1; # note'],
    ['r', 'x <- c(1, 2) # note'],
    ['scala', 'val x = 1 // note'],
    ['haskell', 'main = print 1 -- note'],
    ['elixir', 'x = 1 # note'],
    ['erlang', 'x() -> 1. % note'],
    ['clojure', '(def x 1) ; note'],
    ['fsharp', 'let x = 1 // note'],
    ['vb', "Dim x = 1 ' note"],
    ['zig', 'const x = 1; // note'],
    ['toml', 'name = "x" # note'],
    ['ini', 'name = x ; note'],
    ['properties', 'name=x'],
    ['make', 'all: main.o # note'],
    ['cmake', 'add_library(x STATIC a.cpp) # note'],
    ['dockerfile', 'FROM debian # note'],
    ['diff', '+added line'],
    ['powershell', '$x = 1 # note'],
    ['bat', 'set X=1'],
    ['groovy', 'def x = 1 // note'],
    ['jsonc', '{ "a": 1 } // note'],
    ['less', '@x: 1px; // note'],
    ['sass', '$x: 1px'],
    ['graphql', 'query { a } # note'],
    ['proto', 'message A { int32 x = 1; } // note'],
    ['latex', '\\section{A} % note'],
    ['terraform', 'resource "a" "b" {} # note'],
    ['glsl', 'vec3 x = vec3(1.0); // note'],
    ['julia', 'x = 1 # note'],
    ['ocaml', 'let x = 1 (* note *)'],
    ['nim', 'let x = 1 # note'],
  ])('colours %s', async (language, line) => {
    await prepareLanguage(language);
    const tokens = await colouredLine(language, line);
    expect(tokens[tokens.length - 1]!.end).toBe(line.length);
    expect(tokens.some((t) => t.color?.startsWith('var(--kv-syntax-'))).toBe(true);
  });
});
