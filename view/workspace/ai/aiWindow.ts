// The window's AI settings and the native transport of its requests.

import { useSyncExternalStore } from 'react';
import { invokeCommand, isNativeHost } from '../../native/bridge';
import { windowSettingsStorage } from '../settings/windowSettings';
import {
  AI_CONFIG_CHANGED_EVENT,
  AI_KEYS,
  OLLAMA_LOCAL_ONLY,
  isLoopbackEndpoint,
  readAiConfig,
  type AiBackend,
  type AiConfig,
  type AiStorage,
  type CloudConfirm,
} from './aiConfig';
import type { AiDependencies, AiTransport } from './aiBackends';
import { windowNetworkLog } from './networkLog';

export const nativeTransport: AiTransport = {
  anthropicAddress: async () => (await invokeCommand('native_ai_anthropic_address', {})).url,
  anthropic: (requestId, body) =>
    invokeCommand('native_ai_anthropic_messages', { requestId, body }),
  ollama: (requestId, endpoint, path, body) =>
    invokeCommand('native_ai_ollama', {
      requestId,
      endpoint,
      path,
      ...(body === undefined ? {} : { body }),
    }),
  cancel: (requestId) =>
    void invokeCommand('native_ai_cancel', { requestId }).catch(() => undefined),
};

export const windowAiDependencies: AiDependencies = {
  transport: nativeTransport,
  record: (purpose, address, body) => windowNetworkLog.record(purpose, address, body),
  newRequestId: () => `ai-${crypto.randomUUID()}`,
};

export interface AiConfigEvents {
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
  dispatchEvent(event: Event): boolean;
}

export interface KeyCommands {
  status(): Promise<boolean>;
  save(key: string): Promise<void>;
  remove(): Promise<void>;
}

export const nativeKeys: KeyCommands = {
  status: async () => isNativeHost() && (await invokeCommand('native_ai_key_status', {})).saved,
  save: async (key) => void (await invokeCommand('native_ai_key_save', { key })),
  remove: async () => void (await invokeCommand('native_ai_key_delete', {})),
};

export class AiConfigStore {
  private keySaved = false;
  private config: AiConfig;
  private readonly listeners = new Set<() => void>();
  private readonly onChange = () => this.reread();

  constructor(
    private readonly storage: AiStorage,
    private readonly events: AiConfigEvents,
    private readonly keys: KeyCommands,
  ) {
    this.config = readAiConfig(storage, false);
  }

  start(): () => void {
    this.events.addEventListener(AI_CONFIG_CHANGED_EVENT, this.onChange);
    this.events.addEventListener('storage', this.onChange);
    void this.refreshKey();
    return () => {
      this.events.removeEventListener(AI_CONFIG_CHANGED_EVENT, this.onChange);
      this.events.removeEventListener('storage', this.onChange);
    };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): AiConfig => this.config;

  async refreshKey(): Promise<void> {
    try {
      this.keySaved = await this.keys.status();
    } catch {
      this.keySaved = false;
    }
    this.reread();
  }

  setBackend(backend: AiBackend): void {
    this.storage.write(AI_KEYS.backend, backend);
    if (backend === 'ollama') this.storage.write(AI_KEYS.ollamaOptIn, '1');
    this.changed();
  }

  /** Saves the Ollama address and model; an address off this machine is refused and not saved. */
  saveOllama(endpoint: string, model: string): string | null {
    if (!isLoopbackEndpoint(endpoint)) return OLLAMA_LOCAL_ONLY;
    this.storage.write(AI_KEYS.ollamaEndpoint, endpoint.trim());
    this.storage.write(AI_KEYS.ollamaModel, model.trim());
    this.storage.write(AI_KEYS.ollamaOptIn, '1');
    this.changed();
    return null;
  }

  setCloudConfirm(mode: CloudConfirm): void {
    this.storage.write(AI_KEYS.cloudConfirm, mode);
    this.changed();
  }

  giveCloudConsent(): void {
    this.storage.write(AI_KEYS.cloudConsent, '1');
    this.changed();
  }

  async saveKey(key: string): Promise<void> {
    await this.keys.save(key);
    await this.refreshKey();
    this.changed();
  }

  async deleteKey(): Promise<void> {
    await this.keys.remove();
    await this.refreshKey();
    this.changed();
  }

  private changed(): void {
    this.reread();
    this.events.dispatchEvent(new Event(AI_CONFIG_CHANGED_EVENT));
  }

  private reread(): void {
    const next = readAiConfig(this.storage, this.keySaved);
    if (JSON.stringify(next) === JSON.stringify(this.config)) return;
    this.config = next;
    for (const listener of [...this.listeners]) listener();
  }
}

let store: AiConfigStore | null = null;

export function windowAiConfig(): AiConfigStore {
  if (!store) {
    store = new AiConfigStore(windowSettingsStorage(), window, nativeKeys);
    store.start();
  }
  return store;
}

export function useAiConfig(): AiConfig {
  const s = windowAiConfig();
  return useSyncExternalStore(s.subscribe, s.getSnapshot, s.getSnapshot);
}

export function useNetworkLog() {
  return useSyncExternalStore(
    windowNetworkLog.subscribe,
    windowNetworkLog.getSnapshot,
    windowNetworkLog.getSnapshot,
  );
}
