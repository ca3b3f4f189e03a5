import { beforeEach, describe, expect, it } from 'vitest';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runProgramForFile } from './webdriver';
import { keys, waitForWindow, windowGone } from './desktop';
import { choosePath as chooseFile } from './nativeDialogs';

const app = runProgramForFile();

beforeEach(async () => {
  // Record every engine event the page receives, then hand it on.
  await app.session.execute(
    `window.__events = [];
     const deliver = window.__kelvorinEvent;
     window.__kelvorinEvent = (name, payload) => { window.__events.push([name, payload]); deliver?.(name, payload); };`,
  );
});

/** Starts a pick from the page without waiting; the answer lands in window.__picked. */
async function startPick(side: string): Promise<void> {
  await app.session.execute(
    `window.__picked = 'pending';
     window.webkit.messageHandlers.kelvorin
       .postMessage({ command: 'native_pick_source', args: { side: arguments[0] } })
       .then((v) => { window.__picked = { ok: JSON.parse(v) }; }, (e) => { window.__picked = { error: e.message }; });`,
    [side],
  );
}

async function picked(): Promise<{ ok?: unknown; error?: string }> {
  await app.session.waitFor(
    async () => (await app.session.execute('return window.__picked')) !== 'pending',
  );
  return app.session.execute('return window.__picked');
}

describe('the native engine through the real window', () => {
  it('picks files in the GTK dialog, compares them and pages through the rows', async () => {
    const left = join(app.home, 'left.txt');
    const right = join(app.home, 'right.txt');
    writeFileSync(left, 'alpha\nbeta\ngamma\n');
    writeFileSync(right, 'alpha\nBETA\ngamma\ndelta\n');

    await startPick('left');
    await chooseFile('左の大容量テキストを選択', left);
    const l = (await picked()).ok as { sourceId: string; filename: string; size: number };
    expect(l).toMatchObject({ filename: 'left.txt', size: 17 });
    expect(l.sourceId).toMatch(/^source-[0-9a-f]{32}$/);

    await startPick('right');
    await chooseFile('右の大容量テキストを選択', right);
    const r = (await picked()).ok as { sourceId: string; filename: string };
    expect(r.filename).toBe('right.txt');

    const start = await app.session.invoke('native_start_comparison', {
      leftSourceId: l.sourceId,
      rightSourceId: r.sourceId,
      ignoreWhitespace: false,
    });
    const jobId = (start.ok as { jobId: string }).jobId;
    let status: { phase: string; sessionId: string | null } = { phase: 'queued', sessionId: null };
    await app.session.waitFor(async () => {
      status = (await app.session.invoke('native_get_job_status', { jobId })).ok as typeof status;
      return status.phase !== 'queued' && status.phase !== 'running';
    });
    expect(status.phase).toBe('completed');

    const summary = (
      await app.session.invoke('native_get_comparison_summary', {
        sessionId: status.sessionId,
      })
    ).ok as { stats: Record<string, number> };
    expect(summary.stats).toEqual({ added: 1, removed: 0, modified: 1, unchanged: 2, total: 4 });
    const page = (
      await app.session.invoke('native_get_diff_page', {
        sessionId: status.sessionId,
        layout: 'split',
        start: 0,
        limit: 0,
      })
    ).ok as { rows: unknown[]; hasMore: boolean };
    expect(page.rows).toHaveLength(1);
    expect(page.hasMore).toBe(true);

    const events =
      await app.session.execute<[string, { jobId: string; phase: string }][]>(
        'return window.__events',
      );
    const mine = events.filter(([n, p]) => n === 'native-engine://job-status' && p.jobId === jobId);
    expect(mine.at(-1)?.[1].phase).toBe('completed');
  });

  it('runs two jobs at once and refuses a third with its message', async () => {
    const left = join(app.home, 'concurrent-a.txt');
    const right = join(app.home, 'second-b.txt');
    const lines = Array.from({ length: 600_000 }, (_, k) => `row ${k} of the concurrent jobs`);
    writeFileSync(left, `${lines.join('\n')}\n`);
    writeFileSync(right, `${lines.map((l, k) => (k % 50 === 3 ? `${l}!` : l)).join('\n')}\n`);
    await startPick('left');
    await chooseFile('左の大容量テキストを選択', left);
    const l = (await picked()).ok as { sourceId: string };
    await startPick('right');
    await chooseFile('右の大容量テキストを選択', right);
    const r = (await picked()).ok as { sourceId: string };
    const args = { leftSourceId: l.sourceId, rightSourceId: r.sourceId, ignoreWhitespace: false };
    const answers = await app.session.execute<{ ok?: { jobId: string }; error?: string }[]>(
      `const call = () => window.webkit.messageHandlers.kelvorin
         .postMessage({ command: 'native_start_comparison', args: arguments[0] })
         .then((v) => ({ ok: typeof v === 'string' ? JSON.parse(v) : v }), (e) => ({ error: e.message }));
       return call().then((a) => call().then((b) => call().then((c) => [a, b, c])));`,
      [args],
    );
    expect(answers[0]?.ok?.jobId).toMatch(/^job-/);
    expect(answers[1]?.ok?.jobId).toMatch(/^job-/);
    expect(answers[2]).toEqual({ error: '同時に実行できるネイティブ比較は2件までです' });
    for (const a of answers.slice(0, 2)) {
      await app.session.invoke('native_release_job', { jobId: a.ok!.jobId });
    }
  });

  it('answers null when the dialog is cancelled', async () => {
    await startPick('left');
    const id = await waitForWindow('左の大容量テキストを選択');
    await keys(id, 'Escape');
    await windowGone('左の大容量テキストを選択');
    expect(await picked()).toEqual({ ok: null });
  });
});
