import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  NativeCommandError,
  installNativeEvents,
  invokeCommand,
  isNativeHost,
  listen,
  listenNativeEvent,
} from './bridge';
import type { NativeCommandArgs, NativeCommandName } from './nativeCommands';

type TestWindow = {
  webkit?: { messageHandlers: Record<string, { postMessage: (m: unknown) => Promise<unknown> }> };
  __kelvorinEvent?: (name: string, payload: unknown) => void;
};

function install(postMessage: (m: unknown) => Promise<unknown>): TestWindow {
  const w: TestWindow = { webkit: { messageHandlers: { kelvorin: { postMessage } } } };
  vi.stubGlobal('window', w);
  return w;
}

// Arguments the type system would refuse, as a page bug or hostile script could send them.
function invokeLoose(command: string, args: unknown): Promise<unknown> {
  return invokeCommand(command as NativeCommandName, args as NativeCommandArgs[NativeCommandName]);
}

const completed = {
  jobId: 'job-1',
  phase: 'completed',
  progress: 100,
  stage: 'completed',
  sessionId: 'session-1',
  error: null,
};

afterEach(() => vi.unstubAllGlobals());

describe('native bridge client', () => {
  it('reports no host outside the program and refuses calls in Japanese', async () => {
    vi.stubGlobal('window', {});
    expect(isNativeHost()).toBe(false);
    await expect(invokeCommand('native_release_job', { jobId: 'x' })).rejects.toThrow(
      'この機能はデスクトップ版でのみ利用できます',
    );
  });

  it('sends the command and its arguments and passes the host message through on failure', async () => {
    const post = vi.fn(async (m: unknown) => {
      const { args } = m as { args: { jobId: string } };
      if (args.jobId === 'gone') throw new Error('比較ジョブが見つかりません');
      return null;
    });
    install(post);
    expect(isNativeHost()).toBe(true);
    await expect(invokeCommand('native_release_job', { jobId: 'job-1' })).resolves.toBeNull();
    expect(post).toHaveBeenCalledWith({ command: 'native_release_job', args: { jobId: 'job-1' } });
    const failure = await invokeCommand('native_cancel_job', { jobId: 'gone' }).catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(NativeCommandError);
    expect((failure as Error).message).toBe('比較ジョブが見つかりません');
  });

  it('takes a reply sent as JSON text as well as one sent as a value, keeping key order', async () => {
    const text = JSON.stringify(completed);
    install(async () => text);
    const status = await invokeCommand('native_get_job_status', { jobId: 'job-1' });
    expect(Object.keys(status)).toEqual(Object.keys(completed));
    expect(status).toEqual(completed);

    install(async () => completed);
    await expect(invokeCommand('native_get_job_status', { jobId: 'job-1' })).resolves.toEqual(
      completed,
    );

    // A diff text is a string result: as JSON text it is parsed, as a bare value it stays.
    install(async () => JSON.stringify('diff --git a/x b/x\n'));
    await expect(
      invokeCommand('git_diff', { path: '/r', target: { kind: 'staged' } }),
    ).resolves.toBe('diff --git a/x b/x\n');
    install(async () => 'diff --git a/x b/x\n');
    await expect(
      invokeCommand('git_diff', { path: '/r', target: { kind: 'staged' } }),
    ).resolves.toBe('diff --git a/x b/x\n');
  });

  it('refuses a reply that does not fit the command’s result', async () => {
    const cases: [unknown, string][] = [
      [{ ...completed, progress: 80 }, 'native_get_job_status'],
      [{ ...completed, phase: 'failed', sessionId: null, progress: 10 }, 'native_get_job_status'],
      [{ jobId: 7 }, 'native_start_comparison'],
      [{ start: 0, end: 2, total: 2, hasMore: false, rows: [] }, 'native_get_diff_page'],
      [-1, 'native_find_change'],
    ];
    for (const [reply, command] of cases) {
      install(async () => reply);
      const failure = await invokeLoose(command, {
        jobId: 'j',
        sessionId: 's',
        layout: 'split',
        start: 0,
        direction: 'next',
        leftSourceId: 'a',
        rightSourceId: 'b',
        ignoreWhitespace: false,
      }).catch((e: unknown) => e);
      expect(failure, command).toBeInstanceOf(NativeCommandError);
      expect((failure as Error).message).toContain(
        `コマンド ${command} の応答を読み取れませんでした`,
      );
    }
  });

  it('rejects at once, without calling the host, arguments that are not plain JSON', async () => {
    const post = vi.fn(async () => null);
    install(post);
    const cyclic: Record<string, unknown> = { jobId: 'j' };
    cyclic.self = cyclic;
    let deep: unknown = 'leaf';
    for (let i = 0; i < 50_000; i++) deep = [deep];
    const cases: [unknown, string][] = [
      [{ jobId: () => 1 }, '関数'],
      [{ jobId: Symbol('x') }, 'シンボル'],
      [{ jobId: 1n }, 'BigInt'],
      [{ jobId: [undefined] }, 'undefined'],
      // A hole in an array reads as undefined.
      // eslint-disable-next-line no-sparse-arrays
      [{ jobId: [1, , 3] }, 'undefined'],
      [cyclic, '循環参照'],
      [{ jobId: deep }, '入れ子が深すぎます'],
      [{ jobId: Number.NaN }, '有限の数値'],
      [{ jobId: Infinity }, '有限の数値'],
      [{ jobId: new Date(0) }, '単純なオブジェクト'],
      [{ jobId: new Map() }, '単純なオブジェクト'],
      [null, 'オブジェクト'],
      [['job'], 'オブジェクト'],
    ];
    for (const [args, words] of cases) {
      const failure = await invokeLoose('native_release_job', args).catch((e: unknown) => e);
      expect(failure, words).toBeInstanceOf(NativeCommandError);
      expect((failure as Error).message).toContain(
        'コマンド native_release_job の引数を送れません',
      );
      expect((failure as Error).message).toContain(words);
    }
    expect(post).not.toHaveBeenCalled();
  });

  it('leaves out absent optional keys and sends shared, acyclic values', async () => {
    const post = vi.fn(async () => ({ start: 0, end: 0, total: 0, rows: [], hasMore: false }));
    install(post);
    await invokeCommand('native_get_diff_page', {
      sessionId: 's',
      layout: 'split',
      start: 0,
      limit: undefined,
    });
    expect(post).toHaveBeenCalledWith({
      command: 'native_get_diff_page',
      args: { sessionId: 's', layout: 'split', start: 0 },
    });
    const shared = { kind: 'x' };
    await invokeLoose('native_release_job', { jobId: 'j', a: shared, b: shared }).catch(() => {});
    expect(post).toHaveBeenLastCalledWith({
      command: 'native_release_job',
      args: { jobId: 'j', a: shared, b: shared },
    });
  });

  it('refuses a command name it does not know', async () => {
    install(async () => null);
    await expect(invokeLoose('native_format_disk', {})).rejects.toThrow(
      'コマンド native_format_disk はありません',
    );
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

  it('delivers only job-status payloads that fit their schema to typed listeners', () => {
    const w = install(async () => null);
    installNativeEvents();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    const stop = listenNativeEvent('native-engine://job-status', (s) => seen.push(s.phase));
    w.__kelvorinEvent?.('native-engine://job-status', completed);
    w.__kelvorinEvent?.('native-engine://job-status', { progress: 5 });
    w.__kelvorinEvent?.('native-engine://job-status', JSON.stringify(completed));
    stop();
    expect(seen).toEqual(['completed', 'completed']);
    expect(error).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });
});
