import type { WorkerJobDefinition } from '../../contract';
import { readWorkbookDocument } from './workbookDocument';
import { diffWorkbooks } from './workbookDiff';
import { packedBuffers, packWorkbookDiff, type PackedWorkbookDiff } from './workbookDiffPacking';

// The `excel-diff` job: two workbook documents in, their comparison out
// (packed for the way back), or null when either text is not a workbook
// document.

export interface WorkbookDiffPayload {
  readonly leftContent: string;
  readonly rightContent: string;
  /** Align the rows of each sheet by content before comparing cells. */
  readonly alignRows?: boolean;
}

export function readWorkbookDiffPayload(value: unknown): WorkbookDiffPayload {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new TypeError('Excel比較payloadはobjectである必要があります');
  }
  const { leftContent, rightContent, alignRows } = value as Record<string, unknown>;
  if (
    typeof leftContent !== 'string' ||
    typeof rightContent !== 'string' ||
    (alignRows !== undefined && typeof alignRows !== 'boolean')
  ) {
    throw new TypeError('Excel比較payloadの形式が正しくありません');
  }
  return { leftContent, rightContent, alignRows: alignRows === true };
}

export const workbookDiffJob: WorkerJobDefinition<WorkbookDiffPayload, PackedWorkbookDiff | null> =
  {
    readPayload: readWorkbookDiffPayload,
    run(payload, context) {
      const progress = (
        pipelineStage: 'decode' | 'compare',
        stage: string,
        percent: number,
        message: string | null,
      ) =>
        context.reportProgress({
          pipelineStage,
          stage,
          percent,
          message,
          completedUnits: null,
          totalUnits: null,
        });
      progress('decode', 'parsingLeftWorkbook', 0, '左のExcelデータを解析しています');
      const left = readWorkbookDocument(payload.leftContent);
      progress('decode', 'parsingRightWorkbook', 25, '右のExcelデータを解析しています');
      const right = readWorkbookDocument(payload.rightContent);
      if (left === null || right === null) return null;
      progress('compare', 'comparingWorkbookCells', 50, 'Excelのセル差分を計算しています');
      const result = diffWorkbooks(left.sheets, right.sheets, payload.alignRows === true);
      progress('compare', 'excelDiffComplete', 99, null);
      return packWorkbookDiff(result);
    },
    transferResult: packedBuffers,
    failure: {
      code: 'EXCEL_DIFF_FAILED',
      category: 'engine',
      pipelineStage: 'compare',
      retryable: false,
      details: { operation: 'excelDiff' },
    },
  };
