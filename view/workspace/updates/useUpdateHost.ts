import { useEffect, useState } from 'react';
import { isNativeHost } from '../../native/bridge';
import { nativeUpdater } from './nativeUpdates';

/** The update server's host and port, or null when this build has none. */
export function useUpdateHost(): string | null {
  const [host, setHost] = useState<string | null>(null);
  useEffect(() => {
    if (!isNativeHost()) return;
    let live = true;
    nativeUpdater.source().then(
      (url) => {
        if (!live || url === null) return;
        try {
          setHost(new URL(url).host);
        } catch {
          setHost(url);
        }
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return host;
}
