// Two large texts held by the native engine: the native comparison client
// runs the job and shows the result in the diff view's styles.

import { NativeTextResults } from './NativeTextResults';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { nativeCount } from '../model/pairFacts';

function WhitespaceOption({ workspace }: KindViewProps) {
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

export const nativeTextKind: ComparisonKindEntry = {
  id: 'native',
  modes: ['diff'],
  applies: (w) => nativeCount(w) === 2,
  View: NativeTextResults,
  HeaderOptions: WhitespaceOption,
};
