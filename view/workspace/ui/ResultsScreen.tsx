// A tab's comparison once it has started: what is compared, and the view
// the routing table picks for the pair.

import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { contextLine } from '../model/tabLabels';
import { showsBadgeInResults } from '../intake/encodingTexts';
import { routeComparison } from '../routing/comparisonRouting';
import { EncodingBadge } from './EncodingBadge';
import { TextDiffResults } from './TextDiffResults';
import { useController, usePanel } from './workspaceContext';

export function ResultsScreen({ workspace }: { workspace: ComparisonWorkspace }) {
  const controller = useController();
  const { tabId } = usePanel();
  const route = routeComparison(workspace);
  const sides = (['left', 'right'] as const).filter((side) =>
    showsBadgeInResults((side === 'left' ? workspace.leftFile : workspace.rightFile).encoding),
  );

  return (
    <div className="results">
      <div className="results-header">
        <span className="results-context" title={contextLine(workspace)}>
          {contextLine(workspace)}
        </span>
        {sides.map((side) => {
          const file = side === 'left' ? workspace.leftFile : workspace.rightFile;
          return (
            <span key={side} className="results-encoding">
              <span className="results-encoding-side">{side === 'left' ? '左' : '右'}</span>
              <EncodingBadge
                side={side}
                encoding={file.encoding!}
                onChange={
                  file.sourceFile
                    ? (encoding) => void controller.changeEncoding(tabId, side, encoding)
                    : null
                }
              />
            </span>
          );
        })}
        {route.view === 'text-diff' && (
          <label className="results-option">
            <input
              type="checkbox"
              checked={workspace.ignoreWhitespace}
              onChange={(event) =>
                controller.setField(tabId, 'ignoreWhitespace', event.target.checked)
              }
            />
            空白の違いを無視
          </label>
        )}
      </div>
      {route.view === 'text-diff' ? (
        <TextDiffResults workspace={workspace} />
      ) : (
        <div className="route-message" role="status">
          <p className="route-message-title">{route.title}</p>
          {route.hint !== null && <p className="route-message-hint">{route.hint}</p>}
        </div>
      )}
    </div>
  );
}
