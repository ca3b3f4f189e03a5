import { afterEach, describe, expect, it, vi } from 'vitest';
import { NativeCommandError, invoke, isNativeHost, listen, installNativeEvents } from './bridge';

type TestWindow = {
  webkit?: { messageHandlers: Record<string, { postMessage: (m: unknown) => Promise<unknown> }> };
  __kelvorinEvent?: (name: string, payload: unknown) => void;
};

function install(postMessage: (m: unknown) => Promise<unknown>): TestWindow {
  const w: TestWindow = { webkit: { messageHandlers: { kelvorin: { postMessage } } } };
  vi.stubGlobal('window', w);
  return w;
}

afterEach(() => vi.unstubAllGlobals());

describe('native bridge client', () => {
  it('reports no host outside the program and refuses calls in Japanese', async () => {
    vi.stubGlobal('window', {});
    expect(isNativeHost()).toBe(false);
    await expect(invoke('native_release_job', { jobId: 'x' })).rejects.toThrow(
      'この機能はデスクトップ版でのみ利用できます',
    );
  });

  it('sends the command and its arguments and passes the host message through on failure', async () => {
    const post = vi.fn(async (m: unknown) => {
      const { command } = m as { command: string };
      if (command === 'bad') throw new Error('コマンド bad は許可されていません');
      return null;
    });
    install(post);
    expect(isNativeHost()).toBe(true);
    await expect(invoke('native_release_job', { jobId: 'job-1' })).resolves.toBeNull();
    expect(post).toHaveBeenCalledWith({ command: 'native_release_job', args: { jobId: 'job-1' } });
    const failure = await invoke('bad').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(NativeCommandError);
    expect((failure as Error).message).toBe('コマンド bad は許可されていません');
  });

  it('delivers events to listeners until they unsubscribe', () => {
    const w = install(async () => null);
    installNativeEvents();
    const seen: unknown[] = [];
    const stop = listen('native-engine://job-status', (p) => seen.push(p));
    w.__kelvorinEvent?.('native-engine://job-status', { progress: 5 });
    w.__kelvorinEvent?.('other', { progress: 6 });
    stop();
    w.__kelvorinEvent?.('native-engine://job-status', { progress: 7 });
    expect(seen).toEqual([{ progress: 5 }]);
  });
});
