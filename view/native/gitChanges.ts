// The git changes of one tab: the repository chosen, its recent commits, the
// diff target and the patch read for it. Every read is a fresh git run (the
// working tree changes under us), and only the latest read may land.

import type { DiffTarget, LogEntry, RepositoryInfo } from './nativeCommands';

export const PICK_TITLE = 'git リポジトリを選択';

export interface GitApi {
  pickRepository(): Promise<string | null>;
  openRepository(path: string): Promise<RepositoryInfo>;
  log(path: string): Promise<LogEntry[]>;
  diff(path: string, target: DiffTarget): Promise<string>;
}

export type FixedTargetKind = 'unstaged' | 'staged' | 'working' | 'untracked';

export const FIXED_TARGETS: readonly {
  readonly kind: FixedTargetKind;
  readonly label: string;
  readonly description: string;
}[] = [
  {
    kind: 'unstaged',
    label: '未ステージ',
    description: '作業ツリーとインデックスの差分（git diff）',
  },
  {
    kind: 'staged',
    label: 'ステージ済み',
    description: 'インデックスと HEAD の差分（git diff --staged）',
  },
  { kind: 'working', label: '未コミット全体', description: 'HEAD からの全変更（git diff HEAD）' },
  {
    kind: 'untracked',
    label: '未追跡',
    description: 'git がまだ追跡していないファイル。内容はすべて追加行として表示します',
  },
];

export const COMMIT_PLACEHOLDER = 'コミットを選択…';

export type PatchState =
  | { readonly kind: 'none' }
  | { readonly kind: 'loading' }
  | { readonly kind: 'ready'; readonly text: string }
  | { readonly kind: 'failed'; readonly message: string };

export interface GitChangesState {
  readonly repository: RepositoryInfo | null;
  /** Null while not read; empty for a repository without commits. */
  readonly log: readonly LogEntry[] | null;
  readonly logError: string | null;
  readonly target: DiffTarget;
  readonly patch: PatchState;
  /** Failure to choose or open a repository. */
  readonly openError: string | null;
  readonly opening: boolean;
}

const INITIAL: GitChangesState = {
  repository: null,
  log: null,
  logError: null,
  target: { kind: 'unstaged' },
  patch: { kind: 'none' },
  openError: null,
  opening: false,
};

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function targetLabel(target: DiffTarget, log: readonly LogEntry[] | null): string {
  if (target.kind === 'commit') {
    const entry = log?.find((e) => e.sha === target.sha);
    return entry ? `${entry.short_sha} ${entry.subject}` : target.sha;
  }
  if (target.kind === 'range') return `${target.from}..${target.to}`;
  return FIXED_TARGETS.find((t) => t.kind === target.kind)!.label;
}

export class GitChanges {
  private state: GitChangesState = INITIAL;
  private readonly listeners = new Set<() => void>();
  private reads = 0;
  private opens = 0;

  constructor(private readonly api: GitApi) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): GitChangesState => this.state;

  /** Asks for a folder in the native chooser and opens it; cancelling changes nothing. */
  async choose(): Promise<void> {
    let path: string | null;
    try {
      path = await this.api.pickRepository();
    } catch (error) {
      this.set({ openError: messageOf(error) });
      return;
    }
    if (path !== null) await this.open(path);
  }

  async open(path: string): Promise<void> {
    const open = ++this.opens;
    this.set({ opening: true, openError: null });
    let repository: RepositoryInfo;
    try {
      repository = await this.api.openRepository(path);
    } catch (error) {
      if (open === this.opens) this.set({ opening: false, openError: messageOf(error) });
      return;
    }
    if (open !== this.opens) return;
    // A new repository starts on the unstaged changes.
    this.set({
      ...INITIAL,
      repository,
      log: repository.head === null ? [] : null,
    });
    const reading = this.read();
    if (repository.head !== null) {
      try {
        const log = await this.api.log(repository.path);
        if (open === this.opens) this.set({ log });
      } catch (error) {
        if (open === this.opens) this.set({ log: [], logError: messageOf(error) });
      }
    }
    await reading;
  }

  select(target: DiffTarget): Promise<void> {
    this.set({ target, patch: { kind: 'loading' } });
    return this.read();
  }

  /** Reads the patch of the current target again. */
  async read(): Promise<void> {
    const { repository, target } = this.state;
    if (repository === null) return;
    const read = ++this.reads;
    // The last patch stays on screen while a re-read of the same target runs.
    if (this.state.patch.kind !== 'ready') this.set({ patch: { kind: 'loading' } });
    let patch: PatchState;
    try {
      patch = { kind: 'ready', text: await this.api.diff(repository.path, target) };
    } catch (error) {
      patch = { kind: 'failed', message: messageOf(error) };
    }
    if (read === this.reads && this.state.repository === repository) this.set({ patch });
  }

  private set(change: Partial<GitChangesState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
