// Settings, appearance, the AI summary and the update notice in the program
// window. Loopback servers stand in for the Anthropic API, Ollama and the
// update server (with the public APIs' answer shapes), the keyring is a real
// gnome-keyring-daemon on the run's private session bus, and update files are
// signed with the real minisign tool.
import { execFileSync, spawn } from 'node:child_process';
import { createServer, type IncomingMessage } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { Keys, runProgramForFile } from './webdriver';
import { clickButton, compareTexts, waitForText } from './workspacePage';

const work = mkdtempSync(join(tmpdir(), 'kelvorin-settings-e2e-'));
const API_KEY = 'sk-ant-e2e-0123456789';

// The keyring, unlocked, on the session bus the program will use. An earlier
// program of the run may already have had the bus start a locked one for it;
// this one replaces it.
mkdirSync(join(work, 'keyring-run'), { mode: 0o700 });
const keyring = spawn(
  'gnome-keyring-daemon',
  ['--replace', '--unlock', '--foreground', '--components=secrets'],
  {
    env: {
      ...process.env,
      XDG_DATA_HOME: join(work, 'keyring-data'),
      XDG_RUNTIME_DIR: join(work, 'keyring-run'),
    },
    stdio: ['pipe', 'ignore', 'ignore'],
  },
);
keyring.stdin.end('e2e');
// Ready once it holds the keyring's name on the bus.
const keyringOnBus = () => {
  try {
    const owner = execFileSync(
      'gdbus',
      [
        'call',
        '--session',
        '--dest',
        'org.freedesktop.DBus',
        '--object-path',
        '/org/freedesktop/DBus',
        '--method',
        'org.freedesktop.DBus.GetConnectionUnixProcessID',
        'org.freedesktop.secrets',
      ],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] },
    );
    return owner.includes(`uint32 ${keyring.pid},`);
  } catch {
    return false; // no owner yet
  }
};
for (let waited = 0; !keyringOnBus(); waited += 50) {
  if (waited > 30000) throw new Error('the keyring did not take its name on the bus');
  await new Promise((r) => setTimeout(r, 50));
}

// An update signed with minisign; the package is served with one byte changed.
const minisign = (...args: string[]) =>
  execFileSync('minisign', args, { cwd: work, stdio: 'pipe' });
minisign('-G', '-W', '-p', 'key.pub', '-s', 'key.sec');
const target = join(work, 'installed-kelvorin');
writeFileSync(target, 'installed program\n', { mode: 0o755 });
const packageBytes = Buffer.from('new program 0.9.0\n'.repeat(4000));
writeFileSync(join(work, 'package'), packageBytes);
minisign('-S', '-s', 'key.sec', '-m', 'package');
const tampered = Buffer.from(packageBytes);
tampered[100] = tampered[100]! ^ 1;

interface Seen {
  method: string;
  path: string;
  headers: IncomingMessage['headers'];
  body: string;
}
const seen: Seen[] = [];
let anthropicStatus = 200;
const server = createServer((req, res) => {
  let body = '';
  req.on('data', (c: Buffer) => (body += c.toString('utf8')));
  req.on('end', () => {
    seen.push({ method: req.method ?? '', path: req.url ?? '', headers: req.headers, body });
    const json = (status: number, value: unknown) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(JSON.stringify(value));
    };
    if (req.url === '/v1/messages') {
      if (anthropicStatus !== 200) return json(anthropicStatus, { type: 'error' });
      return json(200, {
        id: 'msg_1',
        type: 'message',
        role: 'assistant',
        model: 'claude-haiku-4-5-20251001',
        content: [{ type: 'text', text: '**変更の目的** 挨拶を変えた' }],
        stop_reason: 'end_turn',
        usage: { input_tokens: 321, output_tokens: 45 },
      });
    }
    if (req.url === '/api/tags') {
      return json(200, { models: [{ name: 'llama3:8b' }, { name: 'gemma:2b' }] });
    }
    if (req.url === '/api/chat') {
      return json(200, {
        model: 'gemma:2b',
        message: { role: 'assistant', content: 'ローカル要約' },
        done: true,
        prompt_eval_count: 11,
        eval_count: 7,
      });
    }
    if (req.url === '/latest.json' || req.url === '/latest.json.minisig') {
      const manifest = readFileSync(join(work, 'latest.json'));
      return res.end(
        req.url === '/latest.json' ? manifest : readFileSync(join(work, 'latest.json.minisig')),
      );
    }
    if (req.url === '/kelvorin-0.9.0') {
      // No length: the download notice shows no percentage.
      res.writeHead(200, {
        'content-type': 'application/octet-stream',
        'transfer-encoding': 'chunked',
      });
      return res.end(tampered);
    }
    res.writeHead(404).end();
  });
});
await new Promise<void>((r) => server.listen(0, '127.0.0.1', () => r()));
const port = (server.address() as { port: number }).port;
const base = `http://127.0.0.1:${port}`;
writeFileSync(
  join(work, 'latest.json'),
  JSON.stringify({
    version: '0.9.0',
    notes: `Faster folders.\n\n${'Notes '.repeat(80)}`,
    url: `${base}/kelvorin-0.9.0`,
    signature: readFileSync(join(work, 'package.minisig'), 'utf8'),
  }),
);
minisign('-S', '-s', 'key.sec', '-m', 'latest.json');

process.env.KELVORIN_TEST_ANTHROPIC_URL = base;
process.env.KELVORIN_TEST_UPDATE_URL = `${base}/latest.json`;
process.env.KELVORIN_TEST_UPDATE_PUBLIC_KEY = readFileSync(join(work, 'key.pub'), 'utf8');
process.env.KELVORIN_TEST_UPDATE_TARGET = target;

const app = runProgramForFile();
afterAll(() => {
  server.close();
  keyring.kill();
});

const SHOTS = process.env.KELVORIN_E2E_SHOTS;
async function shot(name: string) {
  await app.screenshot(name);
  if (SHOTS) {
    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, name), await app.session.screenshot());
  }
}

const s = () => app.session;
const rootTheme = () => s().execute<string>('return document.documentElement.className');
const openSettings = async () => {
  await s().click('button[aria-label="設定"]');
  await waitForText(s(), '.settings-title', '設定');
};
const choose = (label: string) =>
  s().clickXPath(`//label[.//span[normalize-space(text())="${label}"]]`);
const toastText = () =>
  s().execute<string>(
    'return [...document.querySelectorAll("[data-notice]")].map((t) => t.textContent).join(" | ")',
  );
/** What reached the stand-in servers apart from a program start's update check, which may still be under way. */
const aiCalls = () => seen.filter((r) => !r.path.startsWith('/latest.json'));
const summaryText = () =>
  s().execute<string>('return document.querySelector(".ai-summary")?.textContent ?? ""');
const generate = async () => {
  await s().execute('document.querySelector(".ai-summary-drawer").open = true');
  await clickButton(s(), '生成');
};

describe('settings, AI summary and updates in the program window', () => {
  it('offers the signed update, refuses the changed package and leaves the program untouched', async () => {
    await s().waitFor(async () => (await toastText()).includes('kelvorin 0.9.0 を利用できます'));
    const offer = await toastText();
    const notes = `Faster folders. ${'Notes '.repeat(80)}`.trim();
    expect(offer).toContain(`${notes.slice(0, 179)}…更新`);
    await shot('update-offer.png');
    await s().clickXPath('//button[normalize-space()="更新"]');
    await s().waitFor(async () =>
      (await toastText()).includes('更新をインストールできませんでした'),
    );
    expect(await toastText()).toContain('更新パッケージの署名を確認できません。');
    expect(readFileSync(target, 'utf8')).toBe('installed program\n');
    // Since this program's start (an earlier test's program asked too).
    const paths = seen.map((r) => r.path);
    expect(paths.slice(paths.lastIndexOf('/latest.json'))).toEqual([
      '/latest.json',
      '/latest.json.minisig',
      '/kelvorin-0.9.0',
    ]);
  });

  it('is dark without a desktop preference, and each appearance choice applies and stays', async () => {
    expect(await rootTheme()).toContain('dark');
    await openSettings();
    expect(await s().execute<string>('return document.activeElement?.textContent')).toBe('設定');
    await shot('settings-dark.png');
    await choose('ライト');
    expect(await rootTheme()).toContain('light');
    await choose('コンパクト');
    await choose('色覚に配慮（橙 / 青）');
    await shot('settings-light.png');
    expect(
      await s().execute<Record<string, string | null>>(
        `return Object.fromEntries(['theme','kelvorin.density.v1','kelvorin.palette.v1'].map((k) => [k, kelvorinStorage.getItem(k)]));`,
      ),
    ).toEqual({
      theme: 'light',
      'kelvorin.density.v1': 'compact',
      'kelvorin.palette.v1': 'accessible',
    });
  });

  it('keeps the key in the keyring, asks consent once, and sends exactly what the log shows', async () => {
    seen.length = 0;
    await openSettings();
    // The keyring outlives the program: a key another test saved goes first.
    if (
      await s().execute<boolean>(
        'return document.getElementById("settings-ai").textContent.includes("API キー: 保存済")',
      )
    ) {
      await clickButton(s(), 'キー削除');
      await s().waitFor(() =>
        s().execute<boolean>('return !!document.querySelector(\'input[type="password"]\')'),
      );
    }
    await s().execute('document.getElementById("settings-ai").scrollIntoView()');
    await s().sendKeys('input[type="password"]', API_KEY);
    await s().click('#settings-ai button[type=submit]');
    await waitForText(s(), '#settings-ai', 'API キー: 保存済');
    const stored = await s().execute<string>(
      'return JSON.stringify(Object.entries(localStorage)) + JSON.stringify(kelvorinStorage.keys().map((k) => kelvorinStorage.getItem(k))) + document.documentElement.outerHTML',
    );
    expect(stored).not.toContain(API_KEY);

    await clickButton(s(), '比較に戻る');
    await shot('intake-light.png');
    await compareTexts(s(), 'hello\nworld\n', 'hello\nthere\n');
    await generate();
    await waitForText(s(), '.ai-consent', '差分を Anthropic へ送信します');
    await shot('consent-light.png');
    await clickButton(s(), '送信して要約');
    await waitForText(s(), '.ai-summary', '入力: 321 tok / 出力: 45 tok');
    expect(await summaryText()).toContain('**変更の目的** 挨拶を変えた');
    await shot('summary-light.png');
    expect(aiCalls()).toHaveLength(1);
    expect(aiCalls()[0]!.headers['x-api-key']).toBe(API_KEY);
    expect(aiCalls()[0]!.headers['anthropic-version']).toBe('2023-06-01');
    expect(JSON.parse(aiCalls()[0]!.body)).toMatchObject({
      model: 'claude-haiku-4-5-20251001',
      max_tokens: 1024,
    });
    expect(JSON.parse(aiCalls()[0]!.body).messages[0].content).toContain('--- a/');

    // "first-time": no second question; a refused key reads as such.
    anthropicStatus = 403;
    await clickButton(s(), '再生成');
    await waitForText(s(), '.ai-summary-error', 'API キーが無効です');
    expect(await s().execute<boolean>('return !document.querySelector(".ai-consent")')).toBe(true);
    expect(aiCalls()).toHaveLength(2);

    // The monitor lists what went out: two summaries to the stand-in, and the update files.
    await s().click('.network-monitor-button');
    const monitor = await s().text('.network-monitor-popover');
    expect(monitor.match(/AI 要約 · 端末内/g)).toHaveLength(2);
    expect(monitor.match(/更新確認/g)?.length).toBeGreaterThanOrEqual(1);
    expect(monitor).toContain(`127.0.0.1:${port} · 更新確認 · 起動時`);
    await shot('monitor-light.png');
    await s().click('.network-monitor-button');
  });

  it('asks every time with "always", and summarises with Ollama on this machine', async () => {
    anthropicStatus = 200;
    await compareTexts(s(), 'hello\nworld\n', 'hello\nthere\n');
    await openSettings();
    // The key is in the keyring once any test has saved it there.
    if (
      !(await s().execute<boolean>(
        'return document.getElementById("settings-ai").textContent.includes("API キー: 保存済")',
      ))
    ) {
      await s().sendKeys('input[type="password"]', API_KEY);
      await s().click('#settings-ai button[type=submit]');
      await waitForText(s(), '#settings-ai', 'API キー: 保存済');
    }
    seen.length = 0;
    await choose('毎回確認する');
    await clickButton(s(), '比較に戻る');
    await generate();
    await waitForText(s(), '.ai-consent', '差分を Anthropic へ送信します');
    await clickButton(s(), '送信しない');
    expect(aiCalls()).toHaveLength(0);

    await openSettings();
    await choose('Ollama');
    const endpoint = 'input[type="url"]';
    await s().execute(`document.querySelector('${endpoint}').select()`);
    await s().sendKeys(endpoint, 'http://192.168.1.20:11434');
    await s().execute('document.querySelector("input[type=url]").blur()');
    await waitForText(s(), '#settings-ai', 'のみ許可されています');
    expect(
      await s().execute<string | null>('return kelvorinStorage.getItem("kelvorin.ollamaEndpoint")'),
    ).toBeNull();
    await s().execute(`document.querySelector('${endpoint}').select()`);
    await s().sendKeys(endpoint, base);
    await s().execute('document.querySelector("input[type=url]").blur()');
    await clickButton(s(), '接続確認');
    await waitForText(s(), '#settings-ai', '2 個のモデルを検出');
    await shot('settings-ollama-light.png');
    await clickButton(s(), '比較に戻る');
    await generate();
    await waitForText(s(), '.ai-summary', 'ローカル要約');
    expect(aiCalls().map((r) => `${r.method} ${r.path}`)).toEqual([
      'GET /api/tags',
      'POST /api/chat',
    ]);
    expect(JSON.parse(aiCalls()[1]!.body)).toMatchObject({ model: 'gemma:2b', stream: false });

    await openSettings();
    await choose('ダーク');
    await clickButton(s(), '比較に戻る');
    await shot('summary-dark.png');
  });

  it('runs commands from the palette and the keyboard, with the help sheet and announcements', async () => {
    await compareTexts(s(), 'hello\nworld\n', 'hello\nthere\n');
    await s().execute('document.activeElement?.blur()');
    await s().chord(Keys.control, 'k');
    await s().waitFor(() =>
      s().execute<boolean>('return !!document.querySelector(".palette-input")'),
    );
    await s().typeText('テーマ ライト');
    await shot('palette-dark.png');
    await s().chord(Keys.enter);
    await s().waitFor(async () => (await rootTheme()).includes('light'));
    expect(await s().execute<boolean>('return !document.querySelector(".palette")')).toBe(true);

    await s().chord(Keys.control, 'k');
    await s().waitFor(() =>
      s().execute<boolean>('return !!document.querySelector(".palette-input")'),
    );
    await s().typeText('zzqxj');
    await waitForText(s(), '.palette-empty', '該当する操作が見つかりません');
    await shot('palette-light-empty.png');
    await s().chord(Keys.escape);

    // Alt+2 switches the diff to the unified view and says so.
    await s().execute('document.activeElement?.blur()');
    await s().chord(Keys.alt, '2');
    await waitForText(s(), '[role="status"][data-count]', '統合表示');

    await s().chord(Keys.shift, '?');
    await waitForText(s(), '.shortcut-help', 'キーボードショートカット');
    await shot('help-light.png');
    await s().chord(Keys.escape);
    expect(await s().execute<boolean>('return !document.querySelector(".shortcut-help")')).toBe(
      true,
    );
  });
});
