// The large texts of restored tabs: the host opens each file the user had
// picked again, by the token it gave out for it, and a file it cannot open
// leaves its side empty with the host's own account of why.

import {
  createDefaultWorkspace,
  type ComparisonWorkspace,
  type InputFile,
  type NativeSourceHandle,
} from '../model/comparisonWorkspace';

/** What the host answers for a token: the file registered again, and where it is. */
export type ReopenNativeSource = (
  restoreToken: string,
) => Promise<NativeSourceHandle & { readonly path: string }>;

export const NATIVE_REOPENED_TITLE = '大容量テキストのファイルを開き直しました';
export const NATIVE_NOT_REOPENED_TITLE = '大容量テキストのタブを復元できませんでした';
export const NO_NATIVE_HOST_TEXT =
  'このウィンドウでは端末内の比較エンジンを使えないため、大容量テキストを開き直せません';
/** Said after a path when the file is not the size or age it had when it was picked. */
export const CHANGED_SINCE_NOTE = '（前回から変更されています）';

export interface NativeTabRestore {
  readonly workspaces: readonly ComparisonWorkspace[];
  /** The paths opened again, each with a note when the file changed since. */
  readonly reopened: readonly string[];
  /** The host's messages for the files it could not open. */
  readonly failures: readonly string[];
}

const SIDES = ['leftFile', 'rightFile', 'baseFile'] as const;

export async function reopenNativeFiles(
  workspaces: readonly ComparisonWorkspace[],
  reopen: ReopenNativeSource | undefined,
): Promise<NativeTabRestore> {
  const reopened: string[] = [];
  const failures: string[] = [];
  const out: ComparisonWorkspace[] = [];
  for (const workspace of workspaces) {
    let next = workspace;
    let lost = false;
    for (const key of SIDES) {
      const file: InputFile = workspace[key];
      const pending = file.nativeRestore;
      if (pending === undefined) continue;
      try {
        if (reopen === undefined) throw new Error(NO_NATIVE_HOST_TEXT);
        const { path, ...source } = await reopen(pending.restoreToken);
        const changed = source.size !== pending.size || source.modifiedMs !== pending.modifiedMs;
        reopened.push(changed ? `${path}${CHANGED_SINCE_NOTE}` : path);
        const restored: InputFile = { ...file, filename: source.filename, nativeSource: source };
        delete (restored as { nativeRestore?: unknown }).nativeRestore;
        next = { ...next, [key]: restored };
      } catch (error) {
        failures.push(error instanceof Error ? error.message : String(error));
        next = { ...next, [key]: createDefaultWorkspace()[key] };
        lost = true;
      }
    }
    // Without both files there is nothing to show: the tab waits at its inputs.
    out.push(lost ? { ...next, inputStage: 'editing' } : next);
  }
  return { workspaces: out, reopened, failures };
}
