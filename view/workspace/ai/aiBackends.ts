// The two summary backends and the Ollama connection check. The requests
// themselves are made by the native core (the page's policy lets it connect
// nowhere); this module builds them, logs them just before they go, and
// reads the answers.

import { z } from 'zod';
import { httpOutcomeSchema } from '../../native/nativeCommands';
import {
  OLLAMA_LOCAL_ONLY,
  chosenBackend,
  isLoopbackEndpoint,
  type AiBackend,
  type AiConfig,
} from './aiConfig';
import { AiError, NO_BACKEND } from './aiErrors';
import { NO_DIFFERENCE, shownSummary, type SummaryPrompt } from './aiPrompt';
import type { NetworkPurpose } from './networkLog';

export const ANTHROPIC_MODEL = 'claude-haiku-4-5-20251001';

export type HttpOutcome = z.infer<typeof httpOutcomeSchema>;

export interface AiTransport {
  /** The Messages API address the native core sends to. */
  anthropicAddress(): Promise<string>;
  anthropic(requestId: string, body: string): Promise<HttpOutcome>;
  ollama(
    requestId: string,
    endpoint: string,
    path: 'chat' | 'tags',
    body?: string,
  ): Promise<HttpOutcome>;
  cancel(requestId: string): void;
}

export interface AiDependencies {
  readonly transport: AiTransport;
  readonly record: (purpose: NetworkPurpose, address: string, body: string | null) => void;
  readonly newRequestId: () => string;
}

export interface SummaryResult {
  readonly summary: string;
  readonly inputTokens: number;
  readonly outputTokens: number;
}

function abortError(): Error {
  return new DOMException('The summary was cancelled.', 'AbortError');
}

export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

/** Sends through the transport; an abort cancels the native request and rejects at once. */
async function send(
  deps: AiDependencies,
  signal: AbortSignal | undefined,
  start: (requestId: string) => Promise<HttpOutcome>,
): Promise<HttpOutcome> {
  if (signal?.aborted) throw abortError();
  const requestId = deps.newRequestId();
  return new Promise<HttpOutcome>((resolve, reject) => {
    const onAbort = () => {
      deps.transport.cancel(requestId);
      reject(abortError());
    };
    signal?.addEventListener('abort', onAbort, { once: true });
    start(requestId).then(
      (outcome) => {
        signal?.removeEventListener('abort', onAbort);
        if (outcome.ok === false && outcome.reason === 'cancelled') reject(abortError());
        else resolve(outcome);
      },
      (error: unknown) => {
        signal?.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

const anthropicReply = z
  .object({
    content: z
      .array(z.object({ type: z.string(), text: z.string().optional() }).loose())
      .default([]),
    usage: z
      .object({
        input_tokens: z.number().int().default(0),
        output_tokens: z.number().int().default(0),
      })
      .loose()
      .default({ input_tokens: 0, output_tokens: 0 }),
  })
  .loose();

const ollamaReply = z
  .object({
    message: z.object({ content: z.string().optional() }).loose().optional(),
    prompt_eval_count: z.number().int().optional(),
    eval_count: z.number().int().optional(),
  })
  .loose();

const ollamaTags = z
  .object({
    models: z.array(z.object({ name: z.string() }).loose()).default([]),
  })
  .loose();

const UNREADABLE_REPLY = '応答の形式が正しくありません。';

async function anthropic(
  prompt: Extract<SummaryPrompt, { empty: false }>,
  config: AiConfig,
  deps: AiDependencies,
  signal?: AbortSignal,
): Promise<SummaryResult> {
  if (!config.keySaved) throw new AiError('auth', 'API キーが設定されていません');
  const body = JSON.stringify({
    model: ANTHROPIC_MODEL,
    max_tokens: 1024,
    system: prompt.system,
    messages: [{ role: 'user', content: prompt.user }],
  });
  const address = await deps.transport.anthropicAddress();
  deps.record('ai-summary', address, body);
  let outcome: HttpOutcome;
  try {
    outcome = await send(deps, signal, (id) => deps.transport.anthropic(id, body));
  } catch (error) {
    if (isAbort(error)) throw error;
    const message = error instanceof Error ? error.message : '';
    // The native core refuses without a key when it was removed in the meantime.
    if (message === 'API キーが設定されていません') throw new AiError('auth', message);
    throw new AiError('network', message || 'ネットワークエラー');
  }
  if (!outcome.ok) throw new AiError('network', outcome.message || 'ネットワークエラー');
  if (outcome.status === 401 || outcome.status === 403)
    throw new AiError('auth', 'API キーが無効です');
  if (outcome.status < 200 || outcome.status >= 300) {
    throw new AiError(
      'api',
      `Anthropic API エラー (${outcome.status}): ${outcome.body.slice(0, 200)}`,
    );
  }
  const reply = anthropicReply.safeParse(parseJson(outcome.body));
  if (!reply.success) throw new AiError('api', UNREADABLE_REPLY);
  return {
    summary: reply.data.content
      .filter((part) => part.type === 'text')
      .map((part) => part.text ?? '')
      .join(''),
    inputTokens: reply.data.usage.input_tokens,
    outputTokens: reply.data.usage.output_tokens,
  };
}

function checkOllama(config: AiConfig): string {
  const endpoint = config.ollamaEndpoint.trim();
  if (endpoint === '' || config.ollamaModel.trim() === '') {
    throw new AiError('config', 'Ollama のエンドポイントとモデルを設定してください');
  }
  if (!isLoopbackEndpoint(endpoint)) throw new AiError('config', OLLAMA_LOCAL_ONLY);
  return endpoint.replace(/\/+$/, '');
}

async function ollama(
  prompt: Extract<SummaryPrompt, { empty: false }>,
  config: AiConfig,
  deps: AiDependencies,
  signal?: AbortSignal,
): Promise<SummaryResult> {
  const endpoint = checkOllama(config);
  const body = JSON.stringify({
    model: config.ollamaModel.trim(),
    stream: false,
    messages: [
      { role: 'system', content: prompt.system },
      { role: 'user', content: prompt.user },
    ],
  });
  deps.record('ai-summary', `${endpoint}/api/chat`, body);
  const unreachable = 'Ollama に接続できません。起動中か、エンドポイントを確認してください。';
  let outcome: HttpOutcome;
  try {
    outcome = await send(deps, signal, (id) => deps.transport.ollama(id, endpoint, 'chat', body));
  } catch (error) {
    if (isAbort(error)) throw error;
    throw new AiError('unavailable', unreachable);
  }
  if (!outcome.ok) throw new AiError('unavailable', unreachable);
  if (outcome.status < 200 || outcome.status >= 300) {
    throw new AiError('api', `Ollama エラー (${outcome.status}): ${outcome.body.slice(0, 200)}`);
  }
  const reply = ollamaReply.safeParse(parseJson(outcome.body));
  if (!reply.success) throw new AiError('api', UNREADABLE_REPLY);
  return {
    summary: reply.data.message?.content ?? '',
    inputTokens: reply.data.prompt_eval_count ?? 0,
    outputTokens: reply.data.eval_count ?? 0,
  };
}

/** Summarises with `backend` (or the chosen one); an identical pair is never sent. */
export async function summarize(
  prompt: SummaryPrompt,
  config: AiConfig,
  deps: AiDependencies,
  options: { readonly backend?: AiBackend; readonly signal?: AbortSignal } = {},
): Promise<SummaryResult> {
  if (prompt.empty) return { summary: NO_DIFFERENCE, inputTokens: 0, outputTokens: 0 };
  const backend = options.backend ?? chosenBackend(config);
  if (backend === null) throw new AiError('config', NO_BACKEND);
  const result =
    backend === 'anthropic'
      ? await anthropic(prompt, config, deps, options.signal)
      : await ollama(prompt, config, deps, options.signal);
  return { ...result, summary: shownSummary(result.summary, prompt.truncated) };
}

/** The model names of an Ollama server on this machine, sorted. */
export async function checkOllamaConnection(
  endpointText: string,
  deps: AiDependencies,
  signal?: AbortSignal,
): Promise<string[]> {
  const endpoint = endpointText.trim().replace(/\/+$/, '');
  if (!isLoopbackEndpoint(endpoint)) throw new AiError('config', OLLAMA_LOCAL_ONLY);
  deps.record('ai-connection-check', `${endpoint}/api/tags`, null);
  let outcome: HttpOutcome;
  try {
    outcome = await send(deps, signal, (id) => deps.transport.ollama(id, endpoint, 'tags'));
  } catch (error) {
    if (isAbort(error)) throw error;
    throw new AiError('unavailable', error instanceof Error ? error.message : '接続に失敗しました');
  }
  if (!outcome.ok) throw new AiError('unavailable', outcome.message);
  if (outcome.status < 200 || outcome.status >= 300) {
    throw new AiError('unavailable', `Ollama が応答しません (HTTP ${outcome.status})`);
  }
  const tags = ollamaTags.safeParse(parseJson(outcome.body));
  if (!tags.success) throw new AiError('unavailable', UNREADABLE_REPLY);
  return tags.data.models.map((m) => m.name).sort();
}
