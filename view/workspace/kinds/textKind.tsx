// Two texts the view layer holds: the text diff view over the text diff engine.

import { TextDiffResults } from '../ui/TextDiffResults';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { textDiffJob } from './textDiffJob';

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

export const textKind: ComparisonKindEntry = {
  id: 'text',
  modes: ['diff'],
  applies: () => true,
  View: TextDiffResults,
  HeaderOptions: WhitespaceOption,
  job: textDiffJob,
};
