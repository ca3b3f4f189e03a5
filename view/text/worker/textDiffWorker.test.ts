import { describe, expect, it } from 'vitest';
import {
  ComparisonWorkerRemoteError,
  dispatchWorkerJob,
  type WorkerProgress,
} from '../../contract';
import { createChannelWorker } from '../../contract/testing/channelWorker';
import { diffTextPlain } from '../plainDiff';
import { builtInProfile, BUILT_IN_WORD_ID } from '../profiles/builtInProfiles';
import { EMPTY_TEXT_DIFF_RESULT, type TextDiffResult } from '../textDiffTypes';
import { textDiffJob } from './textDiffJob';
import { TabJobOwner, type DispatchJob } from '../../contract/tabJobOwner';
import { withWorker } from '../../contract/tabJobOwner';
import {
  readPackedTextDiffResult,
  readTextDiffResult,
  textDiffEngineParts,
} from './textDiffEngine';
import { packTextDiffResult } from './packedResult';

// The jobs here go through a stand-in dispatcher, which makes no worker.
const textDiffEngine = withWorker(textDiffEngineParts, () => {
  throw new Error('no worker in these tests');
});

function run(payload: unknown) {
  const progress: WorkerProgress[] = [];
  const handle = dispatchWorkerJob({
    kind: 'text-diff',
    createWorker: () => createChannelWorker(textDiffJob).worker,
    payload,
    readResult: readPackedTextDiffResult,
    onProgress: (report) => progress.push(report),
  });
  return { handle, progress };
}

async function remoteError(payload: unknown) {
  const error = await run(payload).handle.result.catch((reason: unknown) => reason);
  expect(error).toBeInstanceOf(ComparisonWorkerRemoteError);
  return (error as ComparisonWorkerRemoteError).record;
}

describe('text-diff worker', () => {
  it('reports diffing and diffComplete, then the plain result', async () => {
    const { handle, progress } = run({
      leftText: 'a\nb\n',
      rightText: 'a\nc\n',
      ignoreWhitespace: false,
    });
    await expect(handle.result).resolves.toEqual(diffTextPlain('a\nb\n', 'a\nc\n', false));
    expect(progress).toEqual([
      {
        percent: 0,
        pipelineStage: 'compare',
        stage: 'diffing',
        completedUnits: 0,
        totalUnits: 8,
        message: 'テキスト差分を計算しています',
      },
      {
        percent: 99,
        pipelineStage: 'compare',
        stage: 'diffComplete',
        completedUnits: 8,
        totalUnits: 8,
        message: null,
      },
    ]);
  });

  it('looks for moved blocks when asked, and the result passes the check on its way back', async () => {
    const fn = ['function alpha(items) {', '  const total = items.length;', '  return total;', '}'];
    const rest = Array.from({ length: 8 }, (_, i) => `line ${i}`);
    const leftText = `${[...fn, ...rest].join('\n')}\n`;
    const rightText = `${[...rest, ...fn].join('\n')}\n`;
    const { handle } = run({ leftText, rightText, ignoreWhitespace: false, detectMoves: true });
    const result = await handle.result;
    expect(result.movedBlocks).toEqual([
      { kind: 'moved', leftStart: 1, leftEnd: 4, rightStart: 9, rightEnd: 12, equalLines: 4 },
    ]);
  });

  it('rejects a result whose moved block lies outside its lines', () => {
    const bad = {
      ...EMPTY_TEXT_DIFF_RESULT,
      movedBlocks: [
        { kind: 'moved', leftStart: 5, leftEnd: 2, rightStart: 1, rightEnd: 1, equalLines: 1 },
      ],
    };
    expect(() => readTextDiffResult(bad)).toThrow(/movedBlocks/);
    expect(() => readPackedTextDiffResult(packTextDiffResult(bad as TextDiffResult))).toThrow(
      /movedBlocks/,
    );
  });

  it('runs a profile comparison when a profile is sent', async () => {
    const { handle } = run({
      leftText: '今日は晴れ',
      rightText: '今日は雨',
      ignoreWhitespace: false,
      profile: builtInProfile(BUILT_IN_WORD_ID),
    });
    const result = await handle.result;
    expect(result.profileEvidence?.changeCount).toBe(1);
  });

  it.each([
    ['text', 'テキスト比較payloadはobjectである必要があります'],
    [
      { leftText: 'a', rightText: 1, ignoreWhitespace: false },
      'テキスト比較payloadの形式が正しくありません',
    ],
    [
      {
        leftText: 'a',
        rightText: 'b',
        ignoreWhitespace: false,
        profile: { ...builtInProfile(BUILT_IN_WORD_ID), appliesTo: ['image'] },
      },
      'テキスト比較用のプロファイルを選択してください。',
    ],
  ])('refuses the payload %j', async (payload, message) => {
    expect(await remoteError(payload)).toMatchObject({
      code: 'WORKER_PAYLOAD_INVALID',
      category: 'input',
      message,
      retryable: false,
    });
  });

  it('reports an engine failure with its own code and the text defaults', async () => {
    const profile = builtInProfile(BUILT_IN_WORD_ID)!;
    const tooLong = Array.from({ length: 2100 }, (_, i) => `l${i}`).join('+');
    const other = Array.from({ length: 2100 }, (_, i) => `r${i}`).join('-');
    expect(
      await remoteError({ leftText: tooLong, rightText: other, ignoreWhitespace: false, profile }),
    ).toMatchObject({
      code: 'TEXT_MATCHER_RESOURCE_LIMIT',
      category: 'resourceLimit',
      message: 'text matcher editDistance limit exceeded: 4097 > 4096',
      pipelineStage: 'compare',
      retryable: false,
      details: { operation: 'textDiff' },
    });
  });
});

describe('the text diff engine in its per-tab owner', () => {
  function owner() {
    const dispatched: string[] = [];
    const cancelled: string[] = [];
    const dispatch: DispatchJob = (options) => {
      dispatched.push((options.payload as { leftText: string }).leftText);
      const handle = dispatchWorkerJob({
        ...options,
        createWorker: () => createChannelWorker(textDiffJob).worker,
      });
      return {
        ...handle,
        cancel: (reason) => {
          cancelled.push(reason ?? 'user');
          return handle.cancel(reason);
        },
      };
    };
    return {
      owner: new TabJobOwner(textDiffEngine, dispatch),
      dispatched,
      cancelled,
    };
  }

  const inputs = (leftText: string, rightText = 'x') => ({
    leftText,
    rightText,
    ignoreWhitespace: false,
    profile: null,
    runCounter: 0,
  });

  it('computes a small first comparison at once and later ones in the worker', async () => {
    const { owner: o, dispatched } = owner();
    expect(o.resultOf('tab')).toBe(EMPTY_TEXT_DIFF_RESULT);
    const first = o.run('tab', inputs('a'));
    expect(first.status.kind).toBe('done');
    expect(dispatched).toEqual([]);
    expect(o.run('tab', inputs('a'))).toBe(first);
    const second = o.run('tab', inputs('b'));
    expect(second.status.kind).toBe('running');
    expect(dispatched).toEqual(['b']);
    await new Promise<void>((resolve) => {
      const stop = o.subscribe(() => {
        if (o.getSnapshot().get('tab')?.status.kind === 'done') {
          stop();
          resolve();
        }
      });
    });
    expect(o.resultOf('tab')).toEqual(diffTextPlain('b', 'x', false));
  });

  it('sends large first comparisons and profile runs to the worker', () => {
    const { owner: o, dispatched } = owner();
    o.run('big', inputs('a'.repeat(200001)));
    const profile = builtInProfile(BUILT_IN_WORD_ID)!;
    o.run('profile', { ...inputs('p'), profile });
    o.run('profile', { ...inputs('p'), profile, runCounter: 1 });
    expect(dispatched.map((text) => text.length)).toEqual([200001, 1, 1]);
  });

  it('supersedes a running job, shuts it down on close and drops closed tabs', () => {
    const { owner: o, cancelled } = owner();
    o.run('tab', inputs('a'));
    o.run('tab', inputs('b'));
    o.run('tab', inputs('c'));
    expect(cancelled).toEqual(['superseded']);
    o.run('other', inputs('d'));
    o.run('other', inputs('e'));
    o.keepTabs(['tab']);
    expect(cancelled).toEqual(['superseded', 'shutdown']);
    expect([...o.getSnapshot().keys()]).toEqual(['tab']);
    expect(o.cancel('tab')).toBe(true);
    expect(cancelled).toEqual(['superseded', 'shutdown', 'user']);
  });

  it("keeps a failure with its retry state and runs again on the user's retry", async () => {
    let calls = 0;
    const dispatch: DispatchJob = () => {
      calls++;
      return {
        jobId: `job-${calls}`,
        requestId: calls,
        result: Promise.reject(new Error('Workerの実行に失敗しました')),
        cancel: () => false,
        isActive: () => false,
      };
    };
    const o = new TabJobOwner(textDiffEngine, dispatch);
    o.run('tab', { ...inputs('a'.repeat(200001)) });
    await Promise.resolve();
    await Promise.resolve();
    const failed = o.getSnapshot().get('tab');
    expect(failed?.status).toMatchObject({
      kind: 'failed',
      error: { code: 'TEXT_DIFF_WORKER_FAILED', retryable: true, pipelineStage: 'compare' },
    });
    expect(failed?.retry).toMatchObject({ attempt: 1, canRetry: true });
    expect(o.retry('tab')).toBe(true);
    expect(o.getSnapshot().get('tab')?.retry).toMatchObject({
      jobId: 'job-2',
      attempt: 2,
      retryOfJobId: 'job-1',
    });
  });

  it('rejects a malformed worker result', () => {
    expect(() => readTextDiffResult({ lines: [] })).toThrow('text diff result is malformed');
    expect(() => readPackedTextDiffResult({ lines: [] })).toThrow('text diff result is malformed');
  });
});

describe('the main-thread attempt of the text diff engine', () => {
  it('hands a small pair that needs a long search to the worker', () => {
    // 50,000 lines drawn from two distinct lines: small, but far past the budget.
    const lines = (seed: number) =>
      Array.from({ length: 25000 }, (_, i) => ((i * seed) % 7 < 3 ? 'a' : 'b')).join('\n');
    const request = {
      leftText: lines(3),
      rightText: lines(5),
      ignoreWhitespace: false,
      profile: null,
      runCounter: 0,
    };
    expect(textDiffEngine.runHere!(request, true)).toBeUndefined();
    expect(textDiffEngine.runHere!({ ...request, leftText: 'a', rightText: 'b' }, true)).toEqual(
      diffTextPlain('a', 'b', false),
    );
  });
});
