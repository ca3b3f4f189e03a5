import { describe, expect, it, vi } from 'vitest';
import { diffTextPlain } from '../../text/plainDiff';
import { readAiConfig, needsCloudConsent, chosenBackend, type AiConfig } from './aiConfig';
import { AiError } from './aiErrors';
import {
  checkOllamaConnection,
  summarize,
  type AiDependencies,
  type AiTransport,
  type HttpOutcome,
} from './aiBackends';
import { MAX_DIFF_CHARS, SYSTEM_TEXT, TRUNCATION_WARNING, summaryPrompt } from './aiPrompt';
import { NetworkLog } from './networkLog';
import { monitorLabel, monitorStatement, sizeText } from './networkMonitor';

function memoryStorage(data: Record<string, string> = {}) {
  const map = new Map(Object.entries(data));
  return {
    read: (k: string) => map.get(k) ?? null,
    write: (k: string, v: string) => void map.set(k, v),
  };
}

const ANTHROPIC_OK: HttpOutcome = {
  ok: true,
  status: 200,
  body: JSON.stringify({
    content: [
      { type: 'text', text: '**変更の目的** ' },
      { type: 'tool_use', id: 'x' },
      { type: 'text', text: '挨拶の変更' },
    ],
    usage: { input_tokens: 120, output_tokens: 30 },
  }),
};

function harness(reply: HttpOutcome = ANTHROPIC_OK) {
  const log = new NetworkLog();
  const sent: { backend: string; endpoint?: string; path?: string; body?: string }[] = [];
  const transport: AiTransport = {
    anthropicAddress: async () => 'https://api.anthropic.com/v1/messages',
    anthropic: async (_id, body) => {
      sent.push({ backend: 'anthropic', body });
      return reply;
    },
    ollama: async (_id, endpoint, path, body) => {
      sent.push({ backend: 'ollama', endpoint, path, body });
      return reply;
    },
    cancel: vi.fn(),
  };
  let n = 0;
  const deps: AiDependencies = {
    transport,
    record: (purpose, address, body) => log.record(purpose, address, body),
    newRequestId: () => `r${++n}`,
  };
  return { log, sent, deps, transport };
}

const config = (over: Partial<AiConfig> = {}): AiConfig => ({
  ...readAiConfig(memoryStorage(), true),
  ...over,
});

const pair = (left: string, right: string) =>
  summaryPrompt(diffTextPlain(left, right, false), 'before.ts', 'after.ts');

describe('the summary prompt', () => {
  it('sends the unified patch with its headers inside the fixed texts', () => {
    const prompt = pair('a\nb\nc\nd\ne\nf\ng\n', 'a\nb\nc\nD\ne\nf\ng\n');
    expect(prompt.empty).toBe(false);
    if (prompt.empty) return;
    expect(prompt.system).toBe(SYSTEM_TEXT);
    expect(prompt.truncated).toBe(false);
    expect(prompt.user).toBe(
      [
        '以下の差分を要約してください:',
        '',
        '```diff',
        '--- a/before.ts\n+++ b/after.ts\n@@ -1,7 +1,7 @@\n a\n b\n c\n-d\n+D\n e\n f\n g\n',
        '```',
      ].join('\n'),
    );
  });

  it('names the moved blocks after the patch, so a move is not read as a rewrite', () => {
    const fn = ['function alpha(items) {', '  const total = items.length;', '  return total;', '}'];
    const rest = Array.from({ length: 12 }, (_, i) => `line ${i}`);
    const result = diffTextPlain(
      `${[...fn, ...rest].join('\n')}\n`,
      `${[...rest, ...fn].join('\n')}\n`,
      false,
      { detectMoves: true },
    );
    const prompt = summaryPrompt(result, 'l', 'r');
    if (prompt.empty) throw new Error('expected a diff');
    expect(prompt.user.split('```\n')[1]).toBe(
      [
        '',
        '次の削除と追加は、同じブロックを移動したものです（書き換えではありません）:',
        '- 左 1–4 行目 → 右 13–16 行目（移動、4 行）',
      ].join('\n'),
    );
  });

  it('cuts a 60,000-character diff to its first 50,000 and warns in the summary', async () => {
    const left = Array.from({ length: 3000 }, (_, i) => `line ${i} ${'x'.repeat(10)}`).join('\n');
    const right = left.replace(/x/g, 'y');
    const prompt = summaryPrompt(diffTextPlain(left, right, false), 'l', 'r');
    if (prompt.empty) throw new Error('expected a diff');
    expect(prompt.truncated).toBe(true);
    const body = prompt.user.split('```diff\n')[1]!.replace(/\n```$/, '');
    expect(body).toHaveLength(MAX_DIFF_CHARS);
    expect(
      prompt.user.startsWith(
        '以下は大きな差分の先頭 50000 文字です（一部省略）。要約してください:\n\n',
      ),
    ).toBe(true);
    const h = harness();
    const result = await summarize(prompt, config(), h.deps, { backend: 'anthropic' });
    expect(result.summary).toBe(`${TRUNCATION_WARNING}\n\n**変更の目的** 挨拶の変更`);
  });

  it('never sends two identical texts', async () => {
    const h = harness();
    const result = await summarize(pair('same\n', 'same\n'), config(), h.deps, {
      backend: 'anthropic',
    });
    expect(result).toEqual({ summary: '差分がありません。', inputTokens: 0, outputTokens: 0 });
    expect(h.sent).toEqual([]);
    expect(h.log.getSnapshot()).toEqual([]);
  });
});

describe('the Anthropic backend', () => {
  const prompt = pair('a\n', 'b\n');

  it('sends the model, limits and texts, logs the request first and reads text parts and tokens', async () => {
    const h = harness();
    const result = await summarize(prompt, config(), h.deps, { backend: 'anthropic' });
    expect(result).toEqual({
      summary: '**変更の目的** 挨拶の変更',
      inputTokens: 120,
      outputTokens: 30,
    });
    const body = JSON.parse(h.sent[0]!.body!) as Record<string, unknown>;
    expect(body).toEqual({
      model: 'claude-haiku-4-5-20251001',
      max_tokens: 1024,
      system: SYSTEM_TEXT,
      messages: [{ role: 'user', content: prompt.empty ? '' : prompt.user }],
    });
    expect(h.log.getSnapshot().map((e) => [e.purpose, e.host, e.scope, e.bytes])).toEqual([
      [
        'ai-summary',
        'api.anthropic.com',
        'external',
        new TextEncoder().encode(h.sent[0]!.body!).length,
      ],
    ]);
  });

  it.each([
    [{ ok: true, status: 403, body: '{}' }, 'auth', 'API キーが無効です'],
    [{ ok: true, status: 401, body: '{}' }, 'auth', 'API キーが無効です'],
    [
      { ok: true, status: 529, body: 'o'.repeat(300) },
      'api',
      `Anthropic API エラー (529): ${'o'.repeat(200)}`,
    ],
    [
      { ok: false, reason: 'network', message: 'ネットワークエラー（接続拒否）' },
      'network',
      'ネットワークエラー（接続拒否）',
    ],
  ] as [HttpOutcome, string, string][])('maps %j to %s', async (reply, kind, message) => {
    const h = harness(reply);
    const error = await summarize(prompt, config(), h.deps, { backend: 'anthropic' }).catch(
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(AiError);
    expect([(error as AiError).kind, (error as AiError).message]).toEqual([kind, message]);
  });

  it('refuses without a key and sends nothing', async () => {
    const h = harness();
    await expect(
      summarize(prompt, config({ keySaved: false }), h.deps, { backend: 'anthropic' }),
    ).rejects.toThrow('API キーが設定されていません');
    expect(h.sent).toEqual([]);
  });

  it('cancels the native request when the signal aborts', async () => {
    const h = harness();
    h.transport.anthropic = () => new Promise(() => undefined);
    const controller = new AbortController();
    const pending = summarize(prompt, config(), h.deps, {
      backend: 'anthropic',
      signal: controller.signal,
    });
    await Promise.resolve();
    await Promise.resolve();
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(h.transport.cancel).toHaveBeenCalledWith('r1');
  });
});

describe('the Ollama backend', () => {
  const prompt = pair('a\n', 'b\n');
  const ollamaOk: HttpOutcome = {
    ok: true,
    status: 200,
    body: JSON.stringify({
      message: { role: 'assistant', content: '要約' },
      prompt_eval_count: 9,
      eval_count: 4,
    }),
  };

  it('never uses an endpoint off this machine, also when it was stored by other means', async () => {
    const stored = readAiConfig(
      memoryStorage({
        'kelvorin.ollamaEndpoint': 'http://192.168.0.9:11434',
        'kelvorin.ollamaOptIn': '1',
      }),
      false,
    );
    expect(stored.ollamaEndpoint).toBe('http://localhost:11434');
    const h = harness(ollamaOk);
    await expect(
      summarize(
        prompt,
        config({ ollamaEndpoint: 'http://example.com:11434', ollamaOptIn: true }),
        h.deps,
        {
          backend: 'ollama',
        },
      ),
    ).rejects.toThrow(
      'Ollama のエンドポイントはローカル (localhost / 127.0.0.1 / [::1]) のみ許可されています',
    );
    await expect(checkOllamaConnection('http://10.0.0.2:11434', h.deps)).rejects.toThrow(
      'のみ許可されています',
    );
    expect(h.sent).toEqual([]);
  });

  it('posts system and user texts to /api/chat and lists models sorted', async () => {
    const h = harness(ollamaOk);
    const result = await summarize(
      prompt,
      config({ ollamaEndpoint: 'http://127.0.0.1:11434//', ollamaOptIn: true }),
      h.deps,
      {
        backend: 'ollama',
      },
    );
    expect(result).toEqual({ summary: '要約', inputTokens: 9, outputTokens: 4 });
    expect(JSON.parse(h.sent[0]!.body!)).toMatchObject({ model: 'qwen2.5:7b', stream: false });
    expect(h.log.getSnapshot()[0]).toMatchObject({ host: '127.0.0.1:11434', scope: 'loopback' });

    const tags = harness({
      ok: true,
      status: 200,
      body: '{"models":[{"name":"b:1"},{"name":"a:2"}]}',
    });
    expect(await checkOllamaConnection('http://localhost:11434', tags.deps)).toEqual([
      'a:2',
      'b:1',
    ]);
    expect(tags.log.getSnapshot()[0]).toMatchObject({
      purpose: 'ai-connection-check',
      bytes: null,
    });
    const down = harness({ ok: true, status: 500, body: '' });
    await expect(checkOllamaConnection('http://localhost:11434', down.deps)).rejects.toThrow(
      'Ollama が応答しません (HTTP 500)',
    );
  });
});

describe('backend choice and consent', () => {
  it('takes the stored backend when configured, else the first configured one', () => {
    expect(chosenBackend(config({ backend: 'ollama', ollamaOptIn: true }))).toBe('ollama');
    expect(chosenBackend(config({ backend: 'ollama', ollamaOptIn: false }))).toBe('anthropic');
    expect(chosenBackend(config({ keySaved: false }))).toBeNull();
  });

  it('asks once with "first-time" and every time with "always"', () => {
    expect(needsCloudConsent(config({ cloudConfirm: 'first-time', cloudConsent: false }))).toBe(
      true,
    );
    expect(needsCloudConsent(config({ cloudConfirm: 'first-time', cloudConsent: true }))).toBe(
      false,
    );
    expect(needsCloudConsent(config({ cloudConfirm: 'always', cloudConsent: true }))).toBe(true);
  });
});

describe('the network log and its monitor', () => {
  it('keeps the last 200 entries and counts external ones first', () => {
    const log = new NetworkLog();
    expect(monitorLabel(log.getSnapshot())).toBe('通信なし');
    log.record('ai-connection-check', 'http://localhost:11434/api/tags', null);
    expect(monitorLabel(log.getSnapshot())).toBe('ローカル通信 1 件');
    for (let i = 0; i < 205; i++)
      log.record('update-check', 'https://updates.example/latest.json', null);
    expect(log.getSnapshot()).toHaveLength(200);
    expect(log.getSnapshot()[0]!.id).toBe(7);
    expect(monitorLabel(log.getSnapshot())).toBe('外部通信 200 件');
    expect(monitorStatement(log.getSnapshot())).toBe(
      'ファイル本文・差分・コメントはこの端末から出ていません。',
    );
    log.record('ai-summary', 'https://api.anthropic.com/v1/messages', 'x');
    expect(monitorStatement(log.getSnapshot())).toContain(
      'AI 要約のために差分テキストを送信しました。',
    );
    expect(log.record('update-check', 'not a url', null).host).toBe('not a url');
    expect([sizeText(12), sizeText(2048), sizeText(3 * 1024 * 1024)]).toEqual([
      '12 B',
      '2.0 KB',
      '3.0 MB',
    ]);
  });
});
