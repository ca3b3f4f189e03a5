// Every request the window sends out, newest last: the last 200 of the
// window's lifetime, never stored. The header's network monitor shows them.

export type NetworkPurpose = 'ai-summary' | 'ai-connection-check' | 'update-check';

export const PURPOSE_LABEL: Readonly<Record<NetworkPurpose, string>> = {
  'ai-summary': 'AI 要約',
  'ai-connection-check': 'AI の接続確認',
  'update-check': '更新確認',
};

export interface NetworkLogEntry {
  readonly id: number;
  readonly at: Date;
  readonly purpose: NetworkPurpose;
  readonly host: string;
  readonly scope: 'loopback' | 'external';
  readonly bytes: number | null;
}

export const NETWORK_LOG_LIMIT = 200;

const LOOPBACK = new Set(['localhost', '127.0.0.1', '::1', '[::1]']);

export function isLoopbackHost(host: string): boolean {
  return LOOPBACK.has(host.toLowerCase());
}

function hostOf(address: string): { host: string; loopback: boolean } {
  try {
    const url = new URL(address);
    return { host: url.host, loopback: isLoopbackHost(url.hostname) };
  } catch {
    return { host: address, loopback: false };
  }
}

export function utf8Bytes(text: string): number {
  return new TextEncoder().encode(text).length;
}

export class NetworkLog {
  private entries: readonly NetworkLogEntry[] = [];
  private next = 1;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly now: () => Date = () => new Date()) {}

  record(purpose: NetworkPurpose, address: string, body: string | null): NetworkLogEntry {
    const { host, loopback } = hostOf(address);
    const entry: NetworkLogEntry = {
      id: this.next++,
      at: this.now(),
      purpose,
      host,
      scope: loopback ? 'loopback' : 'external',
      bytes: body === null ? null : utf8Bytes(body),
    };
    this.entries = [...this.entries, entry].slice(-NETWORK_LOG_LIMIT);
    for (const listener of [...this.listeners]) listener();
    return entry;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): readonly NetworkLogEntry[] => this.entries;
}

/** The window's one log. */
export const windowNetworkLog = new NetworkLog();
