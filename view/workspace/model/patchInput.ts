// A pasted or loaded unified diff is shown as a patch rather than compared.

import { hasInput, type InputFile } from './comparisonWorkspace';

const HUNK_HEADER = /^@@ -\d+(?:,\d+)? \+\d+(?:,\d+)? @@/m;
const FILE_HEADER = /^(?:--- |\+\+\+ |diff --git |Index: )/m;

export function isPatchInput(file: InputFile): boolean {
  if (file.content === '') return false;
  const name = file.filename.toLowerCase();
  if (name.endsWith('.patch') || name.endsWith('.diff')) return true;
  return HUNK_HEADER.test(file.content) && FILE_HEADER.test(file.content);
}

/** One side holds a patch and the other nothing at all. */
export function isPatchPair(left: InputFile, right: InputFile): boolean {
  return (isPatchInput(left) && !hasInput(right)) || (isPatchInput(right) && !hasInput(left));
}
