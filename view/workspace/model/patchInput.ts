// A pasted or loaded unified diff is shown as a patch rather than compared.

import { hasInput, type InputFile } from './comparisonWorkspace';

const HUNK_HEADER = /^@@ -\d+(?:,\d+)? \+\d+(?:,\d+)? @@/m;
const FILE_HEADER = /^(?:--- |\+\+\+ |diff --git |Index: )/m;

// The headers are looked for through the whole text (80 ms for 25 MB), and the
// same two texts are asked about on every render: the last answers are kept.
const recent: { content: string; headers: boolean }[] = [];
const RECENT_TEXTS = 4;

function hasPatchHeaders(content: string): boolean {
  const known = recent.find((entry) => entry.content === content);
  if (known) return known.headers;
  const headers = HUNK_HEADER.test(content) && FILE_HEADER.test(content);
  recent.unshift({ content, headers });
  recent.length = Math.min(recent.length, RECENT_TEXTS);
  return headers;
}

export function isPatchInput(file: InputFile): boolean {
  if (file.content === '') return false;
  const name = file.filename.toLowerCase();
  if (name.endsWith('.patch') || name.endsWith('.diff')) return true;
  return hasPatchHeaders(file.content);
}

/** One side holds a patch and the other nothing at all. */
export function isPatchPair(left: InputFile, right: InputFile): boolean {
  return (isPatchInput(left) && !hasInput(right)) || (isPatchInput(right) && !hasInput(left));
}
