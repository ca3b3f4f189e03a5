// The "大容量テキスト" button of a slot: offered only inside the program,
// where the native engine can take a file too large for the view.

import { HardDrive } from 'lucide-react';
import { useState } from 'react';
import { invokeCommand, isNativeHost } from '../../native/bridge';
import type { Side } from '../model/comparisonWorkspace';
import { pickNativeSource } from './nativeSourcePick';
import { useController, usePanel } from './workspaceContext';

export function NativeSourceButton({
  side,
  setStatus,
}: {
  side: Side;
  setStatus: (text: string | null) => void;
}) {
  const controller = useController();
  const { tabId } = usePanel();
  const [busy, setBusy] = useState(false);
  if (!isNativeHost()) return null;
  const pick = () => {
    setBusy(true);
    void pickNativeSource({
      side,
      pick: (s) => invokeCommand('native_pick_source', { side: s }),
      release: (sourceId) => invokeCommand('native_release_source', { sourceId }),
      load: (loaded) => controller.fileLoaded(tabId, side, loaded),
      setStatus,
      setLoading: (loading) => controller.setLoading(tabId, side, loading),
      notifyError: (title, description) =>
        controller.notices.error(title, description ? { description } : undefined),
    }).finally(() => setBusy(false));
  };
  return (
    <button
      type="button"
      className="ghost-button"
      title="大容量テキスト（Vantor）を選択"
      disabled={busy}
      onClick={pick}
    >
      <HardDrive size={14} aria-hidden="true" />
      大容量テキスト
    </button>
  );
}
