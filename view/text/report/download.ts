// Saving a text the view made: a blob link clicked once, which the host turns
// into its save dialog; the address is released right after.

export function downloadText(fileName: string, text: string, mediaType: string): void {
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
    // The download has its own reference by now; a later revoke keeps slow hosts safe.
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
}

export const PLAIN_TEXT_UTF8 = 'text/plain;charset=utf-8';
