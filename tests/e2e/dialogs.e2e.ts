import { describe, expect, it } from 'vitest';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { PROGRAM, runProgramForFile } from './webdriver';
import { saveAs } from './desktop';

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
