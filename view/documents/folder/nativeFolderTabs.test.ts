import { describe, expect, it } from 'vitest';
import type { FolderSessionStatus } from '../../native/folderSchemas';
import { describeWorkerFailure } from '../../contract/failureDisplay';
import { jobErrorStructure } from '../../contract/job';
import { FOLDER_MAX_ATTEMPTS, NativeFolderTabs, type FolderEngine } from './nativeFolderTabs';

const status = (over: Partial<FolderSessionStatus> = {}): FolderSessionStatus => ({
  sessionId: 'folders-1',
  generation: 1,
  phase: 'walking',
  leftName: 'a',
  rightName: 'b',
  followLinks: false,
  listed: { left: 0, right: 0 },
  compared: 0,
  toCompare: 0,
  counts: { different: 0, same: 0, leftOnly: 0, rightOnly: 0, skipped: 0, total: 0 },
  changed: 0,
  changedRows: 0,
  documents: { waiting: 0, decided: 0 },
  watching: false,
  watchNotice: null,
  notice: null,
  error: null,
  ...over,
});

/** An engine that records the calls and answers from a table; events are sent by the test. */
function fakeEngine(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: [string, Record<string, unknown>][] = [];
  let listener: ((payload: unknown) => void) | null = null;
  const engine = {
    invoke: (command: string, args: Record<string, unknown>) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (!answer) return Promise.reject(new Error(`no answer for ${command}`));
      try {
        return Promise.resolve(answer(args));
      } catch (error) {
        return Promise.reject(error as Error);
      }
    },
    listen: (_event: string, l: (payload: unknown) => void) => {
      listener = l;
      return () => (listener = null);
    },
  } as unknown as FolderEngine;
  return { engine, calls, send: (payload: unknown) => listener?.(payload) };
}

const chosen = (id: string, name: string) => ({ folderId: id, name, path: `/tmp/${name}` });

describe('the folder tabs over the native engine', () => {
  it('starts one session, follows its events, and runs the same session again', async () => {
    const { engine, calls, send } = fakeEngine({
      native_start_folder_comparison: () => status(),
      native_recompare_folder: () => status({ generation: 2 }),
    });
    const tabs = new NativeFolderTabs(engine);
    const stop = tabs.subscribe(() => undefined);
    tabs.choose('t', 'left', chosen('folder-l', 'a'));
    tabs.choose('t', 'right', chosen('folder-r', 'b'));
    await tabs.start('t');
    expect(calls.at(-1)).toEqual([
      'native_start_folder_comparison',
      { leftFolderId: 'folder-l', rightFolderId: 'folder-r', followLinks: false },
    ]);
    // A later state wins; an older one that arrives late does not undo it.
    send(status({ phase: 'completed', counts: { ...status().counts, total: 3, same: 3 } }));
    send(status({ phase: 'comparing' }));
    expect(tabs.stateOf('t').session?.phase).toBe('completed');
    // Another session's events are not this tab's.
    send(status({ sessionId: 'folders-2', phase: 'failed', error: 'x' }));
    expect(tabs.stateOf('t').session?.sessionId).toBe('folders-1');
    await tabs.start('t');
    expect(calls.at(-1)).toEqual([
      'native_recompare_folder',
      { sessionId: 'folders-1', onlyChanged: false },
    ]);
    expect(tabs.stateOf('t').session?.generation).toBe(2);
    stop();
  });

  it('releases the session when a folder is chosen again or the tab goes', async () => {
    const { engine, calls } = fakeEngine({
      native_start_folder_comparison: () => status({ phase: 'comparing' }),
      native_cancel_folder_comparison: () => null,
      native_release_folder_session: () => null,
    });
    const tabs = new NativeFolderTabs(engine);
    tabs.choose('t', 'left', chosen('folder-l', 'a'));
    tabs.choose('t', 'right', chosen('folder-r', 'b'));
    await tabs.start('t');
    tabs.choose('t', 'right', chosen('folder-r2', 'c'));
    expect(calls.map((c) => c[0])).toEqual([
      'native_start_folder_comparison',
      'native_cancel_folder_comparison',
      'native_release_folder_session',
    ]);
    expect(tabs.stateOf('t').session).toBeNull();
    await tabs.start('t');
    tabs.keepTabs([]);
    expect(calls.at(-1)).toEqual(['native_release_folder_session', { sessionId: 'folders-1' }]);
  });

  it('opens a restored tab’s folders by path and compares them, once; a missing side is said', async () => {
    const { engine, calls } = fakeEngine({
      native_open_folder: (args) => {
        if (args.path === '/gone') throw new Error('フォルダが見つかりません');
        if (args.path === '/locked')
          throw new Error('フォルダを開けませんでした: Permission denied');
        return chosen(`id-${String(args.path)}`, String(args.label));
      },
      native_start_folder_comparison: () => status(),
    });
    const tabs = new NativeFolderTabs(engine);
    const kept = { left: '/x', right: '/y', leftName: '元', rightName: '新', followLinks: true };
    expect(await tabs.restore('t', kept)).toEqual([]);
    expect(tabs.stateOf('t').left?.name).toBe('元');
    expect(calls.at(-1)).toEqual([
      'native_start_folder_comparison',
      { leftFolderId: 'id-/x', rightFolderId: 'id-/y', followLinks: true },
    ]);
    const opens = calls.length;
    expect(await tabs.restore('t', kept)).toEqual([]);
    expect(calls.length).toBe(opens);

    // The side still there stays chosen; nothing is compared.
    expect(await tabs.restore('u', { ...kept, right: '/gone' })).toEqual([
      'フォルダが見つからないため復元できませんでした: /gone',
    ]);
    expect(tabs.stateOf('u').left?.name).toBe('元');
    expect(tabs.stateOf('u').right).toBeNull();
    expect(tabs.stateOf('u').session).toBeNull();
    expect(await tabs.restore('v', { ...kept, left: '/locked', right: '/gone' })).toEqual([
      'フォルダを復元できませんでした: /locked（フォルダを開けませんでした: Permission denied）',
      'フォルダが見つからないため復元できませんでした: /gone',
    ]);
  });

  it('keeps a failed run or a refused start as a job failure, retried a bounded number of times in a row', async () => {
    const { engine } = fakeEngine({
      native_start_folder_comparison: () => {
        throw new Error('左フォルダは閉じられました。もう一度選んでください');
      },
    });
    const at = '2027-01-03T08:00:00.000Z';
    const tabs = new NativeFolderTabs(engine, () => at);
    tabs.subscribe(() => undefined);
    tabs.choose('t', 'left', chosen('folder-l', 'a'));
    tabs.choose('t', 'right', chosen('folder-r', 'b'));
    await tabs.start('t');
    const refused = tabs.stateOf('t').failure!;
    // The record is the shared one, valid as a job's error.
    expect(jobErrorStructure.parse(refused.error)).toEqual(refused.error);
    expect(refused.error).toMatchObject({
      message: '左フォルダは閉じられました。もう一度選んでください',
      pipelineStage: null,
      occurredAt: at,
    });
    expect(refused.retry).toEqual({ attempt: 1, maxAttempts: FOLDER_MAX_ATTEMPTS, canRetry: true });

    // A run that fails while reading the trees, then one that fails comparing.
    let run = 1;
    const { engine: engine2, send: send2 } = fakeEngine({
      native_start_folder_comparison: () => status(),
      native_recompare_folder: () => status({ generation: ++run }),
    });
    const tabs2 = new NativeFolderTabs(engine2, () => at);
    tabs2.subscribe(() => undefined);
    tabs2.choose('t', 'left', chosen('folder-l', 'a'));
    tabs2.choose('t', 'right', chosen('folder-r', 'b'));
    await tabs2.start('t');
    send2(status({ phase: 'failed', error: '左フォルダを開けませんでした: Permission denied' }));
    const walking = tabs2.stateOf('t').failure!;
    expect(walking.error).toMatchObject({ pipelineStage: 'decode', category: 'permission' });
    expect(describeWorkerFailure(walking.error, walking.retry)).toMatchObject({
      stageLine: '工程: 読み込み',
      attemptLine: `試行 1 / ${FOLDER_MAX_ATTEMPTS}`,
      retryEnabled: true,
    });
    // A repeated event of the same failure is not a new one.
    send2(status({ phase: 'failed', error: '左フォルダを開けませんでした: Permission denied' }));
    expect(tabs2.stateOf('t').failure).toBe(walking);

    for (let attempt = 2; attempt <= FOLDER_MAX_ATTEMPTS; attempt++) {
      await tabs2.start('t');
      expect(tabs2.stateOf('t').failure).toBeNull();
      const generation = tabs2.stateOf('t').session!.generation;
      send2(status({ generation, phase: 'comparing' }));
      send2(status({ generation, phase: 'failed', error: '読めませんでした' }));
      const failed = tabs2.stateOf('t').failure!;
      expect(failed.error.pipelineStage).toBe('compare');
      expect(failed.retry.attempt).toBe(attempt);
      expect(failed.retry.canRetry).toBe(attempt < FOLDER_MAX_ATTEMPTS);
    }
    // Past the last retry the main button starts a new row; a completed run clears the failure.
    await tabs2.start('t');
    expect(tabs2.stateOf('t').attempt).toBe(1);
    const generation = tabs2.stateOf('t').session!.generation;
    send2(status({ generation, phase: 'completed' }));
    expect(tabs2.stateOf('t').failure).toBeNull();
  });

  it('keeps the end of a run that came before the start was answered', async () => {
    const done = status({ phase: 'completed', counts: { ...status().counts, total: 1, same: 1 } });
    const failed = status({
      sessionId: 'folders-2',
      phase: 'failed',
      error: '左フォルダを開けませんでした',
    });
    let answer = status();
    const fake = fakeEngine({
      native_start_folder_comparison: () => {
        // The run's last event is delivered first; the answer still says it is walking.
        fake.send(answer.sessionId === 'folders-1' ? done : failed);
        return answer;
      },
    });
    const tabs = new NativeFolderTabs(fake.engine);
    tabs.subscribe(() => undefined);
    tabs.choose('t', 'left', chosen('folder-l', 'a'));
    tabs.choose('t', 'right', chosen('folder-r', 'b'));
    await tabs.start('t');
    expect(tabs.stateOf('t').session).toEqual(done);
    answer = status({ sessionId: 'folders-2' });
    tabs.choose('u', 'left', chosen('folder-l', 'a'));
    tabs.choose('u', 'right', chosen('folder-r', 'b'));
    await tabs.start('u');
    expect(tabs.stateOf('u').session?.phase).toBe('failed');
    expect(tabs.stateOf('u').failure?.error.message).toBe('左フォルダを開けませんでした');
  });
});
