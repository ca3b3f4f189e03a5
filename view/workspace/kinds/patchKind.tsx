// A patch on one side and nothing on the other: the patch's files and rows.

import { PatchView } from '../../text/patch/PatchView';
import { isPatchInput } from '../model/patchInput';
import { hasInput, type ComparisonWorkspace, type InputFile } from '../model/comparisonWorkspace';
import { usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { isPatch } from '../model/pairFacts';

function patchSide(workspace: ComparisonWorkspace): InputFile {
  const { leftFile, rightFile } = workspace;
  return isPatchInput(leftFile) && !hasInput(rightFile) ? leftFile : rightFile;
}

/** A typed or pasted patch has no file behind it, and so no title of its own. */
function patchTitle(side: InputFile): string | null {
  return side.sourceMetadata !== undefined && side.filename !== '' ? side.filename : null;
}

function PatchResults({ workspace }: KindViewProps) {
  const { active, results } = usePanel();
  const side = patchSide(workspace);
  return (
    <div className="results-body">
      <PatchView text={side.content} title={patchTitle(side)} results={results} active={active} />
    </div>
  );
}

export const patchKind: ComparisonKindEntry = {
  id: 'patch',
  modes: ['diff'],
  applies: isPatch,
  View: PatchResults,
};
