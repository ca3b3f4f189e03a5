// A tab's comparison once it has started: what is compared, and the view of
// the kind the registry picks for the pair.

import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { contextLine } from '../model/tabLabels';
import { showsBadgeInResults } from '../intake/encodingTexts';
import { kindOf } from '../kinds/registry';
import { ReportExport } from '../kinds/reportExport';
import { MergeToggle } from '../kinds/mergeKind';
import { EncodingBadge } from '../ui/EncodingBadge';
import { PanelToggles, ResultsWithPanels } from './Inspector';
import { useController, usePanel } from '../ui/workspaceContext';

export function ResultsScreen({ workspace }: { workspace: ComparisonWorkspace }) {
  const controller = useController();
  const { tabId } = usePanel();
  const kind = kindOf(workspace);
  const { View, HeaderOptions } = kind;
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
        {HeaderOptions && <HeaderOptions workspace={workspace} />}
        {workspace.mainTab === 'diff' && <ReportExport workspace={workspace} />}
        <MergeToggle workspace={workspace} />
        <PanelToggles />
      </div>
      <ResultsWithPanels workspace={workspace}>
        <View key={kind.id} workspace={workspace} />
      </ResultsWithPanels>
    </div>
  );
}
