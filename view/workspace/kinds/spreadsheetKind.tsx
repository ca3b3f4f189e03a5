// Two workbooks: the spreadsheet comparison over the `excel-diff` engine.

import { SpreadsheetView } from '../../documents/spreadsheet/SpreadsheetView';
import {
  workbookDiffEngine,
  type WorkbookDiffRequest,
} from '../../documents/spreadsheet/workbookDiffEngine';
import type { WorkbookDiff } from '../../documents/spreadsheet/workbookDiffTypes';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { useController, usePanel } from '../ui/workspaceContext';
import type { ComparisonKindEntry, KindJob, KindViewProps } from './comparisonKind';
import { bothOfKind } from './pairFacts';
import { useKindJob } from './useKindJob';

export const workbookJob: KindJob<WorkbookDiffRequest, WorkbookDiff | null> = {
  engine: workbookDiffEngine,
  request: (w: ComparisonWorkspace) => ({
    leftContent: w.leftFile.content,
    rightContent: w.rightFile.content,
    alignRows: w.alignSpreadsheetRows,
  }),
};

function SpreadsheetResults({ workspace }: KindViewProps) {
  const job = useKindJob(workbookJob, workspace);
  const controller = useController();
  const { tabId, results } = usePanel();
  return (
    <SpreadsheetView
      job={{
        phase: job.phase,
        result: job.result,
        progressMessage: job.progress?.message ?? null,
        stage: job.progress?.pipelineStage ?? null,
        error: job.error,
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
