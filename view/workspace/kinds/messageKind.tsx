// Entries whose view is a plain message: pairs that cannot be compared as
// they stand, and kinds this build does not have.

import type { ComparisonWorkspace, MainTab } from '../model/comparisonWorkspace';
import type { ComparisonKindEntry, KindViewProps } from './comparisonKind';

export const NOT_IN_THIS_BUILD = 'この版ではまだ利用できません。';

export interface RouteMessageText {
  readonly title: string;
  readonly hint: string | null;
}

export function RouteMessage({ title, hint }: RouteMessageText) {
  return (
    <div className="route-message" role="status">
      <p className="route-message-title">{title}</p>
      {hint !== null && <p className="route-message-hint">{hint}</p>}
    </div>
  );
}

export function messageKind(
  id: string,
  modes: readonly MainTab[],
  applies: (workspace: ComparisonWorkspace) => boolean,
  text: (workspace: ComparisonWorkspace) => RouteMessageText,
): ComparisonKindEntry & { readonly message: (w: ComparisonWorkspace) => RouteMessageText } {
  function MessageView({ workspace }: KindViewProps) {
    return <RouteMessage {...text(workspace)} />;
  }
  MessageView.displayName = `MessageView(${id})`;
  return { id, modes, applies, View: MessageView, message: text };
}

/** A kind that is not part of this build: it says so and shows nothing that looks like a result. */
export function notYetAvailable(
  id: string,
  modes: readonly MainTab[],
  applies: (workspace: ComparisonWorkspace) => boolean,
  what: string | ((workspace: ComparisonWorkspace) => string),
) {
  return messageKind(id, modes, applies, (w) => ({
    title: (typeof what === 'string' ? what : what(w)) + NOT_IN_THIS_BUILD,
    hint: null,
  }));
}
