import { beforeEach, describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';

const app = runProgramForFile();

interface Outcome {
  result?: number;
  error?: { name: string; message: string };
  progress: number[];
  elapsedMs: number;
  extra?: Record<string, unknown>;
}

// Each test starts on a fresh program (see runProgramForFile), so each opens the page.
beforeEach(async () => {
  await app.session.execute(`location.href = '/diagnostics/workerRuntime.html';`);
  await app.session.waitFor(() =>
    app.session.execute<boolean>('return !!window.__workerRuntimeProbe'),
  );
});

function run(name: string): Promise<Outcome> {
  return app.session.executeAsync<Outcome>(
    `const done = arguments[arguments.length - 1];
     window.__workerRuntimeProbe.run(arguments[0]).then(done, (e) => done({ error: { name: 'probe', message: e.message } }));`,
    [name],
  );
}

describe('the worker job runtime in the real web engine', () => {
  it('runs a job in a module worker with its progress and result', async () => {
    const o = await run('sum');
    expect(o.result).toBe(6);
    expect(o.progress).toEqual([0, 99]);
  });

  it('ends a job whose worker reports progress backwards with the protocol error', async () => {
    const o = await run('backwards');
    expect(o.error?.name).toBe('ComparisonWorkerProtocolError');
    expect(o.progress).toEqual([50]);
  });

  it('refuses a second start with WORKER_BUSY while the first goes on', async () => {
    const o = await run('busy');
    expect(o.extra?.replies).toMatchObject([
      { requestId: 2, kind: 'error', code: 'WORKER_BUSY' },
      { requestId: 1, kind: 'result', result: 3 },
    ]);
  });

  it('rejects at the time-out and ends a worker that never answers', async () => {
    const o = await run('timeout');
    expect(o.error?.name).toBe('ComparisonWorkerTimeoutError');
    expect(o.extra?.beatsAfter).toBe(0);
  });
});
