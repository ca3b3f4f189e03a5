import { describe, expect, it } from 'vitest';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { PROGRAM, runProgramForFile } from './webdriver';
import { keys, saveAs, waitForWindow, windowGone } from './desktop';

const app = runProgramForFile();

describe('native facilities of the window', () => {
  it('saves a download started by the page where the save dialog says', async () => {
    const target = join(app.home, 'saved-report.txt');
    await app.session.execute(
      `const a = document.createElement('a');
       a.href = URL.createObjectURL(new Blob(['比較結果\\n'], { type: 'text/plain' }));
       a.download = 'report.txt';
       document.body.append(a);
       setTimeout(() => { a.click(); a.remove(); }, 0);`,
    );
    await saveAs('名前を付けて保存', target);
    await app.session.waitFor(
      async () => existsSync(target) && readFileSync(target, 'utf8') !== '',
    );
    expect(readFileSync(target, 'utf8')).toBe('比較結果\n');
  });
});

describe('the window keeps its document', () => {
  it('saves a page-made blob link without a download attribute instead of showing it', async () => {
    const target = join(app.home, 'opened-blob.txt');
    await app.session.execute(
      `const a = document.createElement('a');
       a.href = URL.createObjectURL(new Blob(['生のテキスト\\n'], { type: 'text/plain' }));
       document.body.append(a);
       setTimeout(() => { a.click(); a.remove(); }, 0);`,
    );
    await saveAs('名前を付けて保存', target);
    await app.session.waitFor(
      async () => existsSync(target) && readFileSync(target, 'utf8') !== '',
    );
    expect(readFileSync(target, 'utf8')).toBe('生のテキスト\n');
    expect(await app.session.execute('return location.href')).toBe(
      'kelvorin://localhost/index.html',
    );
    expect(await app.session.execute(`return !!document.querySelector('.app-name')`)).toBe(true);
  });
});

describe('the file chooser behind native_pick_source', () => {
  it('shows one dialog at a time and keeps other commands answering while it is open', async () => {
    await app.session.execute(
      `window.__picks = [];
       const pick = () => window.webkit.messageHandlers.kelvorin
         .postMessage({ command: 'native_pick_source', args: { side: 'left' } })
         .then((v) => window.__picks.push({ ok: JSON.parse(v) }),
               (e) => window.__picks.push({ error: e.message }));
       pick();
       pick();`,
    );
    const dialog = await waitForWindow('左の大容量テキストを選択');
    // The second request was refused at once; the open dialog holds no worker.
    await app.session.waitFor(
      async () => ((await app.session.execute('return window.__picks.length')) as number) >= 1,
    );
    expect(await app.session.execute('return window.__picks')).toEqual([
      { error: 'ファイルを選択するダイアログがすでに開いています。先に閉じてください' },
    ]);
    const quick = await Promise.all(
      Array.from({ length: 12 }, (_, i) =>
        app.session.invoke('native_release_session', { sessionId: `session-${i}` }),
      ),
    );
    expect(quick.every((r) => r.ok === null)).toBe(true);
    await keys(dialog, 'Escape');
    await windowGone('左の大容量テキストを選択');
    await app.session.waitFor(
      async () => ((await app.session.execute('return window.__picks.length')) as number) >= 2,
    );
    expect(await app.session.execute('return window.__picks[1]')).toEqual({ ok: null });
  });
});

describe('start-up without a display', () => {
  it('exits non-zero with a message instead of crashing', async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const failure = await promisify(execFile)(PROGRAM, [], { env }).catch(
      (e: { code: number; stderr: string }) => e,
    );
    expect(failure).toMatchObject({ code: 1 });
    expect((failure as { stderr: string }).stderr).toContain('ディスプレイ');
  });
});
