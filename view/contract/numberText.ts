// Numbers as the window writes them: digits grouped by three, and sizes of
// data in binary units. The web engine formats numbers for the Japanese
// locale (`toLocaleString('ja-JP')`), which groups with commas.

/** An integer with its digits grouped by three: 1234567 → "1,234,567". */
export function groupDigits(n: number): string {
  return n.toLocaleString('ja-JP');
}

const KB = 1024;
const MB = 1024 * KB;
const GB = 1024 * MB;

/** Bytes below 1 KB, then KB and MB with one decimal, GB with two, in binary units. */
export function formatBytes(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${(bytes / KB).toFixed(1)} KB`;
  if (bytes < GB) return `${(bytes / MB).toFixed(1)} MB`;
  return `${(bytes / GB).toFixed(2)} GB`;
}
