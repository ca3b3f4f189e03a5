// The AI backend settings in the page's storage. The Anthropic key is not
// among them: it lives in the desktop's keyring, and the page only learns
// whether one is saved.

import { isLoopbackHost } from './networkLog';

export type AiBackend = 'anthropic' | 'ollama';
export type CloudConfirm = 'first-time' | 'always';

export const AI_KEYS = {
  backend: 'kelvorin.ai.backend',
  ollamaEndpoint: 'kelvorin.ollamaEndpoint',
  ollamaModel: 'kelvorin.ollamaModel',
  ollamaOptIn: 'kelvorin.ollamaOptIn',
  cloudConfirm: 'kelvorin.network.cloudConfirm.v1',
  cloudConsent: 'kelvorin.network.cloudConsent.v1',
} as const;

export const AI_CONFIG_CHANGED_EVENT = 'kelvorin:ai-config-changed';
export const DEFAULT_OLLAMA_ENDPOINT = 'http://localhost:11434';
export const DEFAULT_OLLAMA_MODEL = 'qwen2.5:7b';
export const OLLAMA_LOCAL_ONLY =
  'Ollama のエンドポイントはローカル (localhost / 127.0.0.1 / [::1]) のみ許可されています';

export interface AiConfig {
  readonly backend: AiBackend | null;
  readonly ollamaEndpoint: string;
  readonly ollamaModel: string;
  readonly ollamaOptIn: boolean;
  readonly cloudConfirm: CloudConfirm;
  readonly cloudConsent: boolean;
  readonly keySaved: boolean;
}

/** An HTTP or HTTPS address whose host is a loopback name, without credentials. */
export function isLoopbackEndpoint(value: string): boolean {
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    return false;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
  if (url.username !== '' || url.password !== '') return false;
  return isLoopbackHost(url.hostname);
}

export interface AiStorage {
  read(key: string): string | null;
  write(key: string, value: string): void;
}

export function readAiConfig(storage: AiStorage, keySaved: boolean): AiConfig {
  const backend = storage.read(AI_KEYS.backend);
  const endpoint = storage.read(AI_KEYS.ollamaEndpoint);
  const model = storage.read(AI_KEYS.ollamaModel);
  return {
    backend: backend === 'anthropic' || backend === 'ollama' ? backend : null,
    // A stored address that is not on this machine is never used.
    ollamaEndpoint:
      endpoint !== null && isLoopbackEndpoint(endpoint) ? endpoint : DEFAULT_OLLAMA_ENDPOINT,
    ollamaModel: model ?? DEFAULT_OLLAMA_MODEL,
    ollamaOptIn: storage.read(AI_KEYS.ollamaOptIn) === '1',
    cloudConfirm: storage.read(AI_KEYS.cloudConfirm) === 'always' ? 'always' : 'first-time',
    cloudConsent: storage.read(AI_KEYS.cloudConsent) === '1',
    keySaved,
  };
}

export function isConfigured(config: AiConfig, backend: AiBackend): boolean {
  if (backend === 'anthropic') return config.keySaved;
  return (
    config.ollamaOptIn && config.ollamaEndpoint.trim() !== '' && config.ollamaModel.trim() !== ''
  );
}

/** The stored backend when configured, else the first configured one, else none. */
export function chosenBackend(config: AiConfig): AiBackend | null {
  if (config.backend !== null && isConfigured(config, config.backend)) return config.backend;
  for (const backend of ['anthropic', 'ollama'] as const) {
    if (isConfigured(config, backend)) return backend;
  }
  return null;
}

/** The backend the panel works with: the stored choice, else the first configured, else Anthropic. */
export function panelBackend(config: AiConfig): AiBackend {
  return config.backend ?? chosenBackend(config) ?? 'anthropic';
}

/** Whether sending to Anthropic must ask first. */
export function needsCloudConsent(config: AiConfig): boolean {
  return config.cloudConfirm === 'always' || !config.cloudConsent;
}
