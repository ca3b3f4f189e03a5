// Two texts the view layer holds: the text diff view over the text diff engine.

import { TextDiffResults } from './TextDiffResults';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { detectsMoves, textDiffJob } from './textDiffJob';
import { useDetectMovesDefault } from '../settings/comparisonDefaults';

export function WhitespaceOption({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId } = usePanel();
  return (
    <label className="results-option">
      <input
        type="checkbox"
        checked={workspace.ignoreWhitespace}
        onChange={(event) => controller.setField(tabId, 'ignoreWhitespace', event.target.checked)}
      />
      空白の違いを無視
    </label>
  );
}

/** The tab's own choice whether moved blocks are looked for; it starts at the setting. */
export function MovesOption({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId } = usePanel();
  // Read so that a change of the setting shows here at once.
  useDetectMovesDefault();
  return (
    <label className="results-option">
      <input
        type="checkbox"
        checked={detectsMoves(workspace)}
        onChange={(event) => controller.setField(tabId, 'detectMoves', event.target.checked)}
      />
      移動を検出
    </label>
  );
}

function TextOptions(props: KindViewProps) {
  return (
    <>
      <WhitespaceOption {...props} />
      <MovesOption {...props} />
    </>
  );
}

export const textKind: ComparisonKindEntry = {
  id: 'text',
  modes: ['diff'],
  applies: () => true,
  View: TextDiffResults,
  HeaderOptions: TextOptions,
  job: textDiffJob,
};
