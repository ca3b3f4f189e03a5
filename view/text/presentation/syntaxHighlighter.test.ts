import { describe, expect, it, vi } from 'vitest';
import { MAX_COLOURED_LINE, prepareLanguage, tokenizeLine } from './syntaxHighlighter';

/** Waits out the frame budget: a busy frame leaves lines for the next one. */
async function colouredLine(language: 'typescript' | 'markup', line: string) {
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
});
