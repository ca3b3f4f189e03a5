// Pages outside the program open in the desktop's browser, never in the window.

import { invokeCommand, isNativeHost } from '../../native/bridge';

export async function openExternal(url: string): Promise<void> {
  if (isNativeHost()) await invokeCommand('native_open_link', { url });
  else window.open(url, '_blank', 'noopener,noreferrer');
}
