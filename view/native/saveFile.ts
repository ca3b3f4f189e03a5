// Saving a text the view made as a file of the user's choice. Inside the
// program the host asks where with its save dialog and answers only once the
// bytes are written (or the dialog was cancelled, or writing failed), so a
// caller reports success only for a file that exists. In a plain browser
// there is no host: the text is offered as a download, whose end the page
// never learns.

import type { SaveText } from '../contract';
import { invokeCommand, isNativeHost } from './bridge';

function browserDownload(fileName: string, text: string, mediaType: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mediaType }));
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.rel = 'noopener';
    link.style.display = 'none';
    document.body.append(link);
    link.click();
    link.remove();
  } finally {
    // The download has its own reference by now; a later revoke keeps slow browsers safe.
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
}

export const saveTextFile: SaveText = async (suggestedName, text, mediaType) => {
  if (!isNativeHost()) {
    browserDownload(suggestedName, text, mediaType);
    return { kind: 'handedOff' };
  }
  const saved = await invokeCommand('native_save_text', { suggestedName, text });
  return saved === null ? { kind: 'cancelled' } : { kind: 'saved', path: saved.path };
};
