// Two texts of which one is named as JSON or YAML: the text diff view, with
// the option of comparing both in their canonical, key-sorted form (Alt+O).

import { useEffect } from 'react';
import { isEditableTarget } from '../commands/keyboardDispatcher';
import { decideStructuredNotices } from '../../text/structured/structuredNotices';
import { TextDiffResults } from '../ui/TextDiffResults';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';
import { isViewTextPair } from './pairFacts';
import { hasStructuredSide, structuredPairOf } from './structuredTexts';
import { textDiffJob } from './textDiffJob';

/** Alt+O, by the physical key: the option that compares JSON and YAML with their keys sorted. */
export function isStructuredShortcut(event: KeyboardEvent): boolean {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  return event.code === 'KeyO';
}
import { WhitespaceOption } from './textKind';
import '../../text/structured/structuredOptions.css';

export const STRUCTURED_OPTION = 'JSON / YAML のキー順を無視';

// The precision warning last shown per tab; the parse errors live in the tab's workspace.
const shownPrecision = new Map<string, string | null>();

function StructuredOption({ workspace }: KindViewProps) {
  const controller = useController();
  const { tabId, active } = usePanel();
  const on = workspace.structuredDiff;

  const toggle = () => {
    const next = !controller.workspaceOf(tabId)?.structuredDiff;
    controller.setField(tabId, 'structuredDiff', next);
    if (!next) {
      controller.setField(tabId, 'structuredErrors', { left: null, right: null });
      shownPrecision.delete(tabId);
    }
  };

  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isEditableTarget(event.target)) return;
      if (!isStructuredShortcut(event)) return;
      event.preventDefault();
      toggle();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  });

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

function StructuredHeader({ workspace }: KindViewProps) {
  return (
    <span className="kv-structured-options">
      <StructuredOption workspace={workspace} />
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
