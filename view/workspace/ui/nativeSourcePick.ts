// Handing one side's large text to the native engine: the engine's own file
// dialog picks it, the side keeps only the handle, and a handle that the
// workspace does not take is given back at once.

import type { Side, SourceMetadata } from '../model/comparisonWorkspace';
import type { LoadedFile } from '../intake/inputActions';

export const REGISTERING_TEXT = 'Vantorでファイルを登録中…';
export const OPEN_FAILED_TITLE = '大容量テキストを開けませんでした';

export interface PickedSource {
  readonly sourceId: string;
  readonly filename: string;
  readonly size: number;
  readonly modifiedMs: number | null;
}

export interface NativePickHost {
  readonly side: Side;
  pick(side: Side): Promise<PickedSource | null>;
  release(sourceId: string): Promise<unknown>;
  /** The recovery check of a recent comparison; false refuses the file. */
  checkRecovery?(metadata: SourceMetadata, side: Side): Promise<boolean>;
  /** False when the workspace refused the file. */
  load(loaded: LoadedFile): boolean;
  setStatus(text: string | null): void;
  setLoading(loading: boolean): void;
  notifyError(title: string, description?: string): void;
}

export type NativePickOutcome = 'loaded' | 'cancelled' | 'refused' | 'failed';

export function metadataOf(source: PickedSource): SourceMetadata {
  return {
    name: source.filename,
    sizeBytes: source.size,
    modifiedAt: source.modifiedMs === null ? null : new Date(source.modifiedMs).toISOString(),
    picker: 'native',
  };
}

export async function pickNativeSource(host: NativePickHost): Promise<NativePickOutcome> {
  host.setStatus(REGISTERING_TEXT);
  host.setLoading(true);
  let picked: PickedSource | null = null;
  try {
    picked = await host.pick(host.side);
    if (picked === null) return 'cancelled';
    const metadata = metadataOf(picked);
    if (host.checkRecovery && !(await host.checkRecovery(metadata, host.side))) {
      release(host, picked);
      return 'refused';
    }
    const loaded: LoadedFile = {
      content: '',
      filename: picked.filename,
      sourceMetadata: metadata,
      nativeSource: { ...picked },
    };
    if (!host.load(loaded)) {
      release(host, picked);
      return 'refused';
    }
    return 'loaded';
  } catch (error) {
    if (picked !== null) release(host, picked);
    host.notifyError(OPEN_FAILED_TITLE, error instanceof Error ? error.message : String(error));
    return 'failed';
  } finally {
    host.setLoading(false);
    host.setStatus(null);
  }
}

function release(host: NativePickHost, picked: PickedSource): void {
  host.release(picked.sourceId).catch(() => {});
}
