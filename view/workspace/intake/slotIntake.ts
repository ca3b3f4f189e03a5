// One input slot receiving files from a drop or its file picker. A slot
// reads at most one batch at a time; a new batch supersedes the old one.

import type { InputFile, Side } from '../model/comparisonWorkspace';
import type { LoadedFile } from './inputActions';
import {
  abortReason,
  readInputFile,
  ReadCancelledError,
  type CancelReason,
  type ReadPlatform,
} from './fileReading';
import { sizeDecision } from './sizePolicy';

export const TOO_MANY_FILES = 'ファイルは2つまで選んでください';
export const ONE_AT_A_TIME = 'ファイルは1つずつ選んでください';
export const FILE_GONE = 'ファイルが見つかりません。移動または削除された可能性があります。';
export const FILE_UNREADABLE = 'ファイルを読み取れません。アクセス権を確認してください。';

/** The engine words its own read failures in English: the user gets them in Japanese. */
export function readFailureText(error: unknown): string {
  if (typeof DOMException !== 'undefined' && error instanceof DOMException) {
    return error.name === 'NotFoundError' ? FILE_GONE : FILE_UNREADABLE;
  }
  return error instanceof Error ? error.message : String(error);
}

export interface SlotIntakeHost {
  readonly side: Side;
  /** False while a recovery is pending: files then come one per side. */
  canTakePair(): boolean;
  confirm(message: string): Promise<boolean>;
  notifyError(title: string, description?: string): void;
  setStatus(text: string | null): void;
  setLoading(loading: boolean): void;
  /** A recent comparison's check of a single file (may refuse it). */
  checkRecovery?(file: File, side: Side): Promise<boolean>;
  loadOne(loaded: LoadedFile): boolean;
  /** The tab's inputs as a read begins, handed back with a pair to spot a stale read. */
  inputsNow(): readonly [InputFile, InputFile];
  /** Both sides at once; false refuses (a recovery pending, or inputs changed meanwhile). */
  loadPair(
    pair: readonly [LoadedFile, LoadedFile],
    inputsAtStart: readonly [InputFile, InputFile],
  ): boolean;
  readonly platform?: ReadPlatform;
}

export type ReceiveOutcome = 'ignored' | 'refused' | 'loaded' | 'cancelled' | 'failed';

function temporaryUrls(loaded: readonly LoadedFile[]): string[] {
  return loaded.map((l) => l.content).filter((c) => c.startsWith('blob:'));
}

export class SlotIntake {
  private running: AbortController | null = null;

  constructor(private readonly host: SlotIntakeHost) {}

  cancel(reason: CancelReason): void {
    if (!this.running) return;
    this.running.abort(reason);
    this.running = null;
    this.host.setStatus(null);
    this.host.setLoading(false);
  }

  isReading(): boolean {
    return this.running !== null;
  }

  async receive(files: readonly File[]): Promise<ReceiveOutcome> {
    const { host } = this;
    if (files.length === 0) return 'ignored';
    if (files.length > 2) {
      host.notifyError(TOO_MANY_FILES);
      return 'refused';
    }
    if (files.length === 2 && !host.canTakePair()) {
      host.notifyError(ONE_AT_A_TIME);
      return 'refused';
    }
    this.cancel('superseded');
    const controller = new AbortController();
    this.running = controller;
    const { signal } = controller;
    const loaded: LoadedFile[] = [];
    const inputsAtStart = host.inputsNow();
    let current: File | null = null;
    host.setLoading(true);
    try {
      for (const file of files) {
        const decision = sizeDecision(file.name, file.size);
        if (decision.kind === 'refuse') {
          host.notifyError(decision.title, decision.description);
          return 'refused';
        }
        if (decision.kind === 'confirm' && !(await host.confirm(decision.message))) {
          return 'refused';
        }
        if (signal.aborted) throw new ReadCancelledError(abortReason(signal));
      }
      if (files.length === 1 && host.checkRecovery) {
        if (!(await host.checkRecovery(files[0]!, host.side))) return 'refused';
      }
      for (const file of files) {
        current = file;
        host.setStatus(`${file.name} を読み込み中…`);
        const progress = (text: string) => {
          if (!signal.aborted) host.setStatus(text);
        };
        loaded.push(await readInputFile(file, signal, host.platform, progress));
      }
      if (signal.aborted) throw new ReadCancelledError(abortReason(signal));
      const accepted =
        loaded.length === 2
          ? host.loadPair([loaded[0]!, loaded[1]!], inputsAtStart)
          : host.loadOne(loaded[0]!);
      if (!accepted) {
        this.revoke(loaded);
        return 'refused';
      }
      return 'loaded';
    } catch (error) {
      this.revoke(loaded);
      if (error instanceof ReadCancelledError) return 'cancelled';
      const name = current?.name ?? files[0]!.name;
      host.notifyError(`${name} を読み込めませんでした`, readFailureText(error));
      return 'failed';
    } finally {
      if (this.running === controller) {
        this.running = null;
        host.setStatus(null);
        host.setLoading(false);
      }
    }
  }

  private revoke(loaded: readonly LoadedFile[]): void {
    const revoke =
      this.host.platform?.revokeObjectUrl ?? ((url: string) => URL.revokeObjectURL(url));
    for (const url of temporaryUrls(loaded)) revoke(url);
  }
}
