// The window as the session's single instance, which later launches reach as
// plain second processes (from a terminal, git or the desktop entry): the
// setup and the steps the launch tests share.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect } from 'vitest';
import { Driver, PROGRAM, type Session } from './webdriver';

export interface SingleInstance {
  readonly driver: Driver;
  readonly session: Session;
  /** The launches' working folder, in the data home. */
  readonly work: string;
  /** A folder for PATH holding `kelvorin`, as the desktop entry and git's configuration name it. */
  readonly bin: string;
}

export interface Exit {
  readonly status: number | null;
  readonly stderr: string;
}

export interface Launch {
  readonly child: ChildProcess;
  readonly done: Promise<Exit>;
  running(): boolean;
}

/** Starts the window for the file's tests (and ends it after them); the fields are set in `beforeAll`. */
export function singleInstanceForFile(): SingleInstance {
  const run = {} as { -readonly [K in keyof SingleInstance]: SingleInstance[K] };
  beforeAll(async () => {
    // Only this run's window takes the shared instance; other test files keep theirs apart.
    process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE = '1';
    try {
      run.driver = await Driver.start();
      run.session = await run.driver.open();
    } finally {
      delete process.env.KELVORIN_AUTOMATION_SINGLE_INSTANCE;
    }
    run.work = join(run.driver.home, 'work');
    run.bin = join(run.driver.home, 'bin');
    mkdirSync(run.work);
    mkdirSync(run.bin);
    symlinkSync(PROGRAM, join(run.bin, 'kelvorin'));
  });
  afterAll(async () => {
    await run.session?.close().catch(() => undefined);
    await run.driver?.stop();
  });
  return run;
}

/** Starts `command` as a second process in `cwd`, with `bin` first on PATH and `env` added. */
export function launch(
  instance: SingleInstance,
  command: string,
  args: string[],
  { cwd = instance.work, env = {} }: { cwd?: string; env?: NodeJS.ProcessEnv } = {},
): Launch {
  const child = spawn(command, args, {
    cwd,
    env: { ...process.env, PATH: `${instance.bin}:${process.env.PATH ?? ''}`, ...env },
  });
  let stderr = '';
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString('utf8')));
  let exited = false;
  const done = new Promise<Exit>((ok) =>
    child.on('close', (status) => {
      exited = true;
      ok({ status, stderr });
    }),
  );
  return { child, done, running: () => !exited };
}

export const tabLabels = (session: Session) =>
  session.execute<string[]>(
    `return [...document.querySelectorAll('.tab-item .tab-label')].map((e) => e.textContent);`,
  );

export const waitForTab = (session: Session, label: string) =>
  session.waitFor(async () => (await tabLabels(session)).includes(label));

/** Closes the tab labelled `label` with its close button, which must be there. */
export async function closeTab(session: Session, label: string): Promise<void> {
  const closed = await session.execute<boolean>(
    `const b = [...document.querySelectorAll('.tab-close')]
       .find((x) => x.getAttribute('aria-label') === '「' + arguments[0] + '」を閉じる');
     b?.click();
     return !!b;`,
    [label],
  );
  expect(closed).toBe(true);
}
