// Whether one side of a pair holds a unified-diff patch to be shown rather
// than compared: a ".patch"/".diff" name, or text with both a hunk header and
// a file header line. The one detector: the workspace asks it too.

export interface PatchCandidate {
  readonly filename: string;
  readonly content: string;
}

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

export function looksLikePatch(side: PatchCandidate): boolean {
  if (side.content === '') return false;
  const name = side.filename.toLowerCase();
  if (name.endsWith('.patch') || name.endsWith('.diff')) return true;
  return hasPatchHeaders(side.content);
}

const isBlankSide = (side: PatchCandidate) => side.filename === '' && side.content === '';

/**
 * The side holding the patch when the other side is blank (left tested first), else null.
 * `isBlank` says what a blank side is where a side holds more than a name and a text.
 */
export function patchSideOf<Side extends PatchCandidate>(
  left: Side,
  right: Side,
  isBlank: (side: Side) => boolean = isBlankSide,
): 'left' | 'right' | null {
  if (looksLikePatch(left) && isBlank(right)) return 'left';
  if (looksLikePatch(right) && isBlank(left)) return 'right';
  return null;
}
