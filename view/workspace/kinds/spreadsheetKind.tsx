// Two workbooks: the spreadsheet comparison over the `excel-diff` engine.

import { useMemo } from 'react';
import { contentInvalidError, SpreadsheetView } from '../../documents/spreadsheet/SpreadsheetView';
import { readWorkbookDocument } from '../../documents/spreadsheet/workbookDocument';
import type { WorkbookDiffRequest } from '../../documents/spreadsheet/workbookDiffEngine';
import { workbookDiffEngine } from '../../workers/workerFactories';
import {
  unpackWorkbookDiff,
  type PackedWorkbookDiff,
} from '../../documents/spreadsheet/workbookDiffPacking';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindJob, KindViewProps } from './comparisonKind';
import { bothOfKind } from '../model/pairFacts';
import { useKindJob } from './useKindJob';

export const workbookJob: KindJob<WorkbookDiffRequest, PackedWorkbookDiff | null> = {
  engine: workbookDiffEngine,
  request: (w: ComparisonWorkspace) => ({
    leftContent: w.leftFile.content,
    rightContent: w.rightFile.content,
    alignRows: w.alignSpreadsheetRows,
  }),
};

/** The worker's packed answer with its cells put back from the tab's own documents. */
function useUnpacked(packed: PackedWorkbookDiff | null, workspace: ComparisonWorkspace) {
  const left = workspace.leftFile.content;
  const right = workspace.rightFile.content;
  return useMemo(() => {
    if (packed === null) return null;
    const leftDocument = readWorkbookDocument(left);
    const rightDocument = readWorkbookDocument(right);
    if (leftDocument === null || rightDocument === null) return null;
    try {
      return unpackWorkbookDiff(packed, leftDocument, rightDocument);
    } catch {
      // The result belongs to other documents than the ones now in the tab.
      return null;
    }
  }, [packed, left, right]);
}

function SpreadsheetResults({ workspace }: KindViewProps) {
  const job = useKindJob(workbookJob, workspace);
  const controller = useController();
  const { tabId, results } = usePanel();
  const diff = useUnpacked(job.phase === 'done' ? job.result : null, workspace);
  const failed = job.phase === 'done' && job.result !== null && diff === null;
  return (
    <SpreadsheetView
      job={{
        phase: failed ? 'failed' : job.phase,
        result: diff,
        progressMessage: job.progress?.message ?? null,
        stage: job.progress?.pipelineStage ?? null,
        error: failed ? contentInvalidError() : job.error,
        retry: job.retry,
        onRetry: job.requestRetry,
      }}
      leftName={workspace.leftFile.filename}
      rightName={workspace.rightFile.filename}
      alignRows={workspace.alignSpreadsheetRows}
      onAlignRowsChange={(align) => controller.setField(tabId, 'alignSpreadsheetRows', align)}
      results={results}
    />
  );
}

export const spreadsheetKind: ComparisonKindEntry = {
  id: 'excel',
  modes: ['diff'],
  applies: bothOfKind('excel'),
  View: SpreadsheetResults,
  job: workbookJob,
};
