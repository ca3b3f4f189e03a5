// Whether one side of a pair holds a unified-diff patch to be shown rather
// than compared: a ".patch"/".diff" name, or text with both a hunk header and
// a file header line.

export interface PatchCandidate {
  readonly filename: string;
  readonly content: string;
}

const HUNK_HEADER = /^@@ -\d+(?:,\d+)? \+\d+(?:,\d+)? @@/m;
const FILE_HEADER = /^(?:--- |\+\+\+ |diff --git |Index: )/m;

export function looksLikePatch(side: PatchCandidate): boolean {
  if (side.content === '') return false;
  const name = side.filename.toLowerCase();
  if (name.endsWith('.patch') || name.endsWith('.diff')) return true;
  return HUNK_HEADER.test(side.content) && FILE_HEADER.test(side.content);
}

const isBlankSide = (side: PatchCandidate) => side.filename === '' && side.content === '';

/** The side holding the patch when the other side is blank (left tested first), else null. */
export function patchSideOf(left: PatchCandidate, right: PatchCandidate): 'left' | 'right' | null {
  if (looksLikePatch(left) && isBlankSide(right)) return 'left';
  if (looksLikePatch(right) && isBlankSide(left)) return 'right';
  return null;
}
