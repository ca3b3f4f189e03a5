import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';

const app = runProgramForFile();

describe('the program window', () => {
  it('loads the shell from its own origin with the Japanese page language', async () => {
    expect(await app.session.title()).toBe('kelvorin');
    const info = await app.session.execute<{ origin: string; lang: string; brand: string }>(
      `return { origin: location.origin, lang: document.documentElement.lang,
                brand: document.querySelector('.app-name').textContent };`,
    );
    expect(info).toEqual({ origin: 'kelvorin://localhost', lang: 'ja', brand: 'kelvorin' });
  });

  it('enforces the content policy: no evaluation, no hosts outside the list', async () => {
    const result = await app.session.executeAsync<{ evaluation: string; violations: string[] }>(
      `const done = arguments[arguments.length - 1];
       const violations = [];
       document.addEventListener('securitypolicyviolation', (e) =>
         violations.push(e.effectiveDirective + ' ' + e.blockedURI));
       let evaluation = 'allowed';
       try { (0, eval)('1 + 1'); } catch (e) { evaluation = e.name; }
       const attempt = (url) => fetch(url).then(() => 'loaded', () => 'refused');
       Promise.all([attempt('https://example.com/'), attempt('http://127.0.0.1:11434/api/tags')])
         .then(() => setTimeout(() => done({ evaluation, violations }), 300));`,
    );
    expect(result.evaluation).toBe('EvalError');
    expect(result.violations.some((v) => v.startsWith('connect-src https://example.com'))).toBe(
      true,
    );
    // The AI backends are reached by the native core: the page may not connect to them itself.
    expect(result.violations.some((v) => v.startsWith('connect-src http://127.0.0.1:11434'))).toBe(
      true,
    );
  });

  it('sends the content policy with every document, and nothing for unknown paths', async () => {
    const r = await app.session.executeAsync<{
      policies: (string | null)[];
      missing: string;
      asset: string;
      assetPolicy: string | null;
    }>(
      `const done = arguments[arguments.length - 1];
       (async () => {
         const policy = (path) => fetch(path).then((x) => x.headers.get('content-security-policy'));
         const policies = await Promise.all(
           ['/', '/index.html', '/diagnostics/workerRuntime.html'].map(policy));
         const missing = await fetch('/no-such-file.js').then(() => 'content', () => 'none');
         const logo = await fetch('/brand/logo.svg');
         done({ policies, missing, asset: logo.headers.get('content-type'),
                assetPolicy: logo.headers.get('content-security-policy') });
       })();`,
    );
    expect(r.missing).toBe('none');
    expect(r.asset).toBe('image/svg+xml');
    expect(r.assetPolicy).toBeNull();
    for (const policy of r.policies) {
      expect(policy).toContain("script-src 'self'");
      expect(policy).toContain("frame-ancestors 'none'");
    }
  });

  it('refuses to show the application inside a frame of itself', async () => {
    const r = await app.session.executeAsync<{ loaded: boolean; framed: boolean }>(
      `const done = arguments[arguments.length - 1];
       const frame = document.createElement('iframe');
       let loaded = false;
       const check = () => {
         let framed = false;
         try { framed = !!frame.contentDocument?.querySelector('#root, .app-name'); } catch { framed = false; }
         frame.remove();
         done({ loaded, framed });
       };
       frame.addEventListener('load', () => { loaded = true; });
       frame.src = '/index.html';
       document.body.append(frame);
       setTimeout(check, 1500);`,
    );
    expect(r.framed).toBe(false);
    expect(await app.session.execute('return location.pathname')).toBe('/index.html');
  });

  it('answers a real native command and refuses unknown ones by name', async () => {
    expect(await app.session.invoke('native_release_session', { sessionId: 'session-0' })).toEqual({
      ok: null,
    });
    expect(await app.session.invoke('native_delete_everything', {})).toEqual({
      error: 'コマンド native_delete_everything は許可されていません',
    });
    expect(await app.session.invoke('native_release_job', {})).toEqual({
      error: 'コマンド native_release_job の引数 jobId がありません',
    });
  });

  it('answers with JSON text and keeps a NUL in a refused name visible', async () => {
    const r = await app.session.executeAsync<{ reply: unknown; refusal: string }>(
      `const done = arguments[arguments.length - 1];
       const post = (m) => window.webkit.messageHandlers.kelvorin.postMessage(m);
       (async () => {
         const reply = await post({ command: 'native_release_session', args: { sessionId: 's' } });
         const refusal = await post({ command: 'native_release_source\u0000x', args: {} })
           .then(() => 'answered', (e) => e.message);
         done({ reply, refusal });
       })();`,
    );
    expect(r.reply).toBe('null');
    expect(r.refusal).toBe('コマンド native_release_source\\u0000x は許可されていません');
  });
});

describe('storage across restarts', () => {
  it('keeps localStorage written before a restart', async () => {
    await app.session.execute(`localStorage.setItem('kelvorin.e2e.v1', 'こんにちは');`);
    await app.restart();
    expect(await app.session.execute(`return localStorage.getItem('kelvorin.e2e.v1');`)).toBe(
      'こんにちは',
    );
  });
});
