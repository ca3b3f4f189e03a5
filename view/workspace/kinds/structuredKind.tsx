// Two texts of which one is named as JSON or YAML: the text diff view, with
// the option of comparing both in their canonical, key-sorted form (Alt+O).

import { useEffect } from 'react';
import { AlertTriangle } from 'lucide-react';
import { decideStructuredNotices, PRECISION_TITLE } from '../../text/structured/structuredNotices';
import { TextDiffResults } from './TextDiffResults';
import { useController, usePanel } from '../ui/workspaceContext';
import { STRUCTURED_OPTION, structuredOptionCommand } from '../commands/workspaceCommands';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { isViewTextPair } from '../model/pairFacts';
import { hasStructuredSide, structuredPairOf } from './structuredTexts';
import { textDiffJob } from './textDiffJob';
import { WhitespaceOption } from './textKind';
import '../../text/structured/structuredOptions.css';

export { STRUCTURED_OPTION };

// The precision warning last shown per tab; the parse errors live in the tab's workspace.
const shownPrecision = new Map<string, string | null>();

function StructuredOption({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId } = usePanel();
  const on = workspace.structuredDiff;

  const toggle = () =>
    structuredOptionCommand.perform({
      controller,
      tabId,
      workspace: controller.workspaceOf(tabId)!,
    });
  // Turned off, the option forgets which precision warning it showed.
  useEffect(() => {
    if (!on) shownPrecision.delete(tabId);
  }, [on, tabId]);

  const pair = structuredPairOf(workspace);
  const reported = workspace.structuredErrors;
  useEffect(() => {
    if (pair === null) return;
    const decision = decideStructuredNotices(pair, reported, shownPrecision.get(tabId) ?? null);
    for (const notice of decision.notices) {
      controller.notices.warning(notice.title, { description: notice.description });
    }
    shownPrecision.set(tabId, decision.precision);
    if (decision.errors !== reported)
      controller.setField(tabId, 'structuredErrors', decision.errors);
  }, [pair, reported, tabId, controller]);

  return (
    <label className="results-option" title={`${STRUCTURED_OPTION} (Alt+O)`}>
      <input type="checkbox" checked={on} onChange={toggle} />
      {STRUCTURED_OPTION}
    </label>
  );
}

// What the canonical form kept as written (repeated keys, numbers a reading
// would change), beside the result for as long as it is shown.
function StructuredWarning({ workspace }: KindViewProps) {
  const pair = structuredPairOf(workspace);
  if (pair === null) return null;
  const warning = decideStructuredNotices(pair, { left: null, right: null }, null).precision;
  if (warning === null) return null;
  return (
    <span className="kv-structured-warning" role="note" tabIndex={0}>
      <AlertTriangle size={13} aria-hidden="true" />
      {PRECISION_TITLE}
      <span className="kv-structured-warning-detail">{warning}</span>
    </span>
  );
}

function StructuredHeader({ workspace }: KindViewProps) {
  return (
    <span className="kv-structured-options">
      <StructuredOption workspace={workspace} />
      <StructuredWarning workspace={workspace} />
      <WhitespaceOption workspace={workspace} />
    </span>
  );
}

export const structuredKind: ComparisonKindEntry = {
  id: 'structured',
  modes: ['diff'],
  applies: (w) => isViewTextPair(w) && hasStructuredSide(w),
  View: TextDiffResults,
  HeaderOptions: StructuredHeader,
  job: textDiffJob,
};
