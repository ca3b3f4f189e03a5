// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { createTestController, quietNotices } from '../testing/testController';
import type { WorkspaceController } from '../workspaceController';
import {
  LAUNCH_EVENT,
  LINK_FAILED_TITLE,
  linkWorkspace,
  startLaunches,
  type LaunchBridge,
} from './launchController';
import { encodeSharePayload } from '../share/shareCodec';
import { shownName } from './launchFiles';
import type { LaunchFile } from './launchRequest';
import { createLaunchTabs } from './launchTabs';

const encoder = new TextEncoder();
const base64 = (text: string) => btoa(String.fromCharCode(...encoder.encode(text)));

/** The program's side: requests waiting to be taken, files by index, what the page reported. */
class FakeProgram implements LaunchBridge {
  readonly queue: unknown[] = [];
  readonly files: string[] = [];
  readonly reports: { requestId: string; outcome: string; message?: string }[] = [];
  readonly saved: { requestId: string; text: string }[] = [];
  private notify: ((payload: unknown) => void) | null = null;

  async invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    if (command === 'launch_take_request') return this.queue.shift() ?? null;
    if (command === 'launch_read_file') {
      const text = this.files[args.index as number];
      if (text === undefined) throw new Error('コマンドラインで指定されていないファイルです');
      return { data: base64(text) };
    }
    if (command === 'launch_report') {
      this.reports.push(args as (typeof this.reports)[number]);
      return null;
    }
    if (command === 'launch_save_merge') {
      this.saved.push(args as (typeof this.saved)[number]);
      return null;
    }
    if (command === 'native_release_source') return null;
    throw new Error(`unexpected ${command}`);
  }

  listen(name: string, listener: (payload: unknown) => void) {
    expect(name).toBe(LAUNCH_EVENT);
    this.notify = listener;
    return () => {
      this.notify = null;
    };
  }

  file(name: string, text: string, label = name): LaunchFile {
    this.files.push(text);
    return {
      name: label,
      fileName: name,
      source: 'page',
      size: encoder.encode(text).length,
      modifiedMs: 0,
      index: this.files.length - 1,
    };
  }

  announce(request: unknown) {
    this.queue.push(request);
    this.notify?.({});
  }

  /** Says that requests wait, as the program's event does. */
  kick() {
    this.notify?.({});
  }
}

const settle = () => new Promise((r) => setTimeout(r, 20));

function setUp(overrides: Parameters<typeof createTestController>[0] = {}) {
  const controller = createTestController(overrides);
  controller.setUp();
  const program = new FakeProgram();
  const stop = startLaunches(controller, program);
  return { controller, program, stop };
}

const labels = (c: WorkspaceController) =>
  c.tabs.getState().tabs.map((t) => t.workspace.leftFile.filename);

describe('command-line launches in the window', () => {
  it('opens a pair in the pristine tab, the next as a new tab, and reports each opened', async () => {
    const { controller, program } = setUp();
    program.announce({
      requestId: 'launch-1',
      wait: false,
      mode: 'files',
      left: program.file('a.txt', 'one\ntwo\n'),
      right: program.file('b.txt', 'one\nTWO\n'),
    });
    await settle();
    program.announce({
      requestId: 'launch-2',
      wait: false,
      mode: 'files',
      left: program.file('c.txt', 'x\n', '前.txt'),
      right: program.file('d.txt', 'y\n'),
    });
    await settle();
    const { tabs, activeTabId } = controller.tabs.getState();
    expect(tabs).toHaveLength(2);
    expect(labels(controller)).toEqual(['a.txt', '前.txt']);
    const shown = tabs.find((t) => t.id === activeTabId)!.workspace;
    expect(shown.inputStage).toBe('results');
    expect(shown.rightFile.content).toBe('y\n');
    expect(program.reports).toEqual([
      { requestId: 'launch-1', outcome: 'opened' },
      { requestId: 'launch-2', outcome: 'opened' },
    ]);
  });

  it('refuses a launch when eight tabs are open, with the tab limit as the message', async () => {
    const warnings: string[] = [];
    const { controller, program } = setUp({
      notices: { ...quietNotices, warning: (title) => void warnings.push(title) },
    });
    for (let i = 0; i < 7; i += 1) controller.newTab();
    controller.changeInputText(controller.tabs.getState().activeTabId, 'left', 'typed');
    program.announce({
      requestId: 'launch-9',
      wait: true,
      mode: 'files',
      left: program.file('a.txt', 'a'),
      right: program.file('b.txt', 'b'),
    });
    await settle();
    expect(controller.tabs.getState().tabs).toHaveLength(8);
    expect(program.reports).toEqual([
      { requestId: 'launch-9', outcome: 'refused', message: '比較タブは最大 8 件までです' },
    ]);
    expect(warnings).toEqual(['比較タブは最大 8 件までです']);
  });

  it('ends a waiting launch when its tab closes, and a merge by saving its result', async () => {
    const { controller, program } = setUp();
    program.announce({
      requestId: 'launch-w',
      wait: true,
      mode: 'files',
      left: program.file('a.txt', 'a\n'),
      right: program.file('b.txt', 'b\n'),
    });
    await settle();
    const waitingTab = controller.tabs.getState().activeTabId;
    program.announce({
      requestId: 'launch-m',
      wait: false,
      mode: 'merge',
      left: program.file('local.txt', 'a\nL\n'),
      base: program.file('base.txt', 'a\nb\n'),
      right: program.file('remote.txt', 'a\nR\n'),
      outputName: 'story.txt',
    });
    await settle();
    const mergeTab = controller.tabs.getState().activeTabId;
    const merge = controller.workspaceOf(mergeTab)!;
    expect(merge.mainTab).toBe('merge');
    expect(merge.baseFile.content).toBe('a\nb\n');

    controller.closeTab(waitingTab);
    expect(program.reports.at(-1)).toEqual({ requestId: 'launch-w', outcome: 'closed' });

    await controller.jobs.storeOf(createLaunchTabs).save(mergeTab, 'a\nR\n');
    expect(program.saved).toEqual([{ requestId: 'launch-m', text: 'a\nR\n' }]);
    // Saved, then closed: the closing is no second answer.
    expect(controller.tabs.getState().tabs.some((t) => t.id === mergeTab)).toBe(false);
    expect(program.reports.filter((r) => r.requestId === 'launch-m')).toEqual([
      { requestId: 'launch-m', outcome: 'opened' },
    ]);
  });

  it('reports a file it could not read, and takes the next request after it', async () => {
    const errors: string[] = [];
    const { controller, program } = setUp({
      notices: { ...quietNotices, error: (title) => void errors.push(title) },
    });
    program.queue.push(
      {
        requestId: 'launch-bad',
        wait: false,
        mode: 'files',
        left: { ...program.file('a.txt', 'a'), index: 99 },
        right: program.file('b.txt', 'b'),
      },
      { requestId: 'launch-odd', mode: 'nonsense' },
      {
        requestId: 'launch-ok',
        wait: false,
        mode: 'files',
        left: program.file('c.txt', 'c'),
        right: program.file('d.txt', 'd'),
      },
    );
    program.kick();
    await settle();
    expect(program.reports.map((r) => [r.requestId, r.outcome])).toEqual([
      ['launch-bad', 'refused'],
      ['launch-odd', 'refused'],
      ['launch-ok', 'opened'],
    ]);
    expect(errors).toEqual(['コマンドラインで指定した比較を開けませんでした']);
    expect(labels(controller)).toEqual(['c.txt']);
  });
});

describe('shown names', () => {
  const file = (name: string, fileName: string): LaunchFile => ({
    name,
    fileName,
    source: 'page',
    size: 0,
    modifiedMs: null,
  });
  it.each([
    ['notes.txt (変更前)', 'x1_notes.txt', 'notes.txt (変更前)'],
    ['', 'a.txt', 'a.txt'],
    // A label that would route the pair as another kind is not used.
    ['logo', 'x_logo.png', 'x_logo.png'],
    ['logo.png', 'x_logo.png', 'logo.png'],
  ])('label %j for %s shows %j', (label, fileName, shown) => {
    expect(shownName(file(label, fileName))).toBe(shown);
  });
});

describe('a share link from the command line', () => {
  const payload = {
    leftFilename: 'a',
    rightFilename: 'b',
    leftContent: 'x\n',
    rightContent: 'y\n',
  };
  const value = encodeSharePayload(payload)!;
  it.each([
    ['the fragment form', `kelvorin://localhost/index.html#d=${value}`, 'open'],
    ['a cut link', `kelvorin://localhost/index.html#d=${value.slice(0, -6)}`, LINK_FAILED_TITLE],
    ['the expired query form', `kelvorin://localhost/index.html?d=${value}#d=`, LINK_FAILED_TITLE],
    ['an empty value', 'kelvorin://localhost/index.html#d=', LINK_FAILED_TITLE],
  ])('opens %s or says why not', (_, link, expected) => {
    const opened = linkWorkspace(link, Date.parse('2027-01-03T00:00:00Z'));
    if (expected === 'open') {
      expect('workspace' in opened && opened.workspace.rightFile.content).toBe('y\n');
    } else {
      expect('title' in opened && opened.title).toBe(expected);
    }
  });
});
