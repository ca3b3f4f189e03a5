// The results header's export menu for a tab in mode "diff": reports,
// printing and the patch of the text comparison on screen.

import { exportPatch, patchFileName } from '../../text/patch/exportPatch';
import { saveAndTell } from '../../contract';
import { saveTextFile } from '../../native/saveFile';
import { PLAIN_TEXT_UTF8 } from '../../text/report/download';
import { CSV_MEDIA_TYPE, buildCsvReport } from '../../text/report/csvReport';
import {
  EXPORT_MESSAGES,
  patchDisabledReason,
  patchRefusal,
  reportDisabledReason,
  reportRefusal,
  type ExportPairKind,
  type ExportState,
} from '../../text/report/exportAvailability';
import { EXPORT_LABELS, ExportMenu } from '../../text/report/ExportMenu';
import { reportFileName, reportLanguage, type ReportInput } from '../../text/report/reportModel';
import type { TextDiffResult } from '../../text/textDiffTypes';
import { textDiffEngine } from '../../workers/workerFactories';
import { hasInput, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { useTabJob } from '../ui/useTabJob';
import { useController, usePanel } from '../ui/workspaceContext';
import { isNativeSide } from '../model/inputFacts';
import { isViewTextPair } from '../model/pairFacts';
import { textDiffRequest } from './textDiffJob';

function pairKind(w: ComparisonWorkspace): ExportPairKind {
  if (!hasInput(w.leftFile) && !hasInput(w.rightFile)) return 'none';
  if (isNativeSide(w.leftFile) || isNativeSide(w.rightFile)) return 'native';
  return isViewTextPair(w) ? 'text' : 'other';
}

function reportInput(w: ComparisonWorkspace, result: TextDiffResult): ReportInput {
  const leftName = w.leftFile.filename;
  const rightName = w.rightFile.filename;
  return {
    leftName,
    rightName,
    language: reportLanguage(leftName, rightName),
    stats: result.stats,
    rows: result.lines,
    generatedAt: new Date(),
    showInlineDiff: w.showInlineDiff,
    showWhitespace: w.showWhitespace,
    ...(result.movedBlocks === undefined ? {} : { movedBlocks: result.movedBlocks }),
  };
}

export function ReportExport({ workspace }: { workspace: ComparisonWorkspace }) {
  const { notices } = useController();
  const { tabId } = usePanel();
  const pair = pairKind(workspace);
  // Only a text pair has a text diff to export; nothing runs for the others.
  const diff = useTabJob(
    textDiffEngine,
    tabId,
    pair === 'text' ? textDiffRequest(workspace) : null,
  );
  const state: ExportState = {
    pair,
    phase: diff.phase === 'done' ? 'done' : diff.phase === 'failed' ? 'failed' : 'computing',
    profileApplied: workspace.appliedProfile !== null,
  };
  const result = diff.phase === 'done' ? diff.result : null;

  const withReport = (run: (input: ReportInput) => void | Promise<void>) => () => {
    const refusal = reportRefusal(state);
    if (refusal !== null || result === null) {
      notices.error(refusal ?? EXPORT_MESSAGES.reportRunning);
      return;
    }
    void run(reportInput(workspace, result));
  };
  const { leftFile, rightFile } = workspace;
  const reportReason = reportDisabledReason(state);

  return (
    <ExportMenu
      entries={[
        {
          label: EXPORT_LABELS.html,
          disabledReason: reportReason,
          run: withReport(async (input) => {
            const { buildHtmlReport, HTML_MEDIA_TYPE } =
              await import('../../text/report/htmlReport');
            const html = await buildHtmlReport(input);
            await saveAndTell(
              saveTextFile,
              {
                name: reportFileName(input.leftName, input.rightName, 'html'),
                text: html,
                mediaType: HTML_MEDIA_TYPE,
              },
              { saved: EXPORT_MESSAGES.downloaded('HTML'), failed: EXPORT_MESSAGES.saveFailed },
              notices,
            );
          }),
        },
        {
          label: EXPORT_LABELS.csv,
          disabledReason: reportReason,
          run: withReport((input) => {
            const csv = buildCsvReport(input);
            return saveAndTell(
              saveTextFile,
              {
                name: reportFileName(input.leftName, input.rightName, 'csv'),
                text: csv,
                mediaType: CSV_MEDIA_TYPE,
              },
              { saved: EXPORT_MESSAGES.downloaded('CSV'), failed: EXPORT_MESSAGES.saveFailed },
              notices,
            ).then(() => undefined);
          }),
        },
        {
          label: EXPORT_LABELS.print,
          disabledReason: reportReason,
          run: withReport(async (input) => {
            try {
              const { renderReportBody } = await import('../../text/report/htmlReport');
              const { printReportBody } = await import('../../text/report/printReport');
              printReportBody(await renderReportBody(input));
              notices.success(EXPORT_MESSAGES.printed);
            } catch {
              notices.error(EXPORT_MESSAGES.printFailed);
            }
          }),
        },
        {
          label: EXPORT_LABELS.patch,
          disabledReason: patchDisabledReason(state),
          run: () => {
            const refusal = patchRefusal(state);
            if (refusal !== null || result === null) {
              notices.error(refusal ?? EXPORT_MESSAGES.patchRunning);
              return;
            }
            // From the texts as read, not as compared: whitespace ignored or keys
            // sorted for the view must not leak into a patch meant to be applied.
            void saveAndTell(
              saveTextFile,
              {
                name: patchFileName(leftFile.filename, rightFile.filename),
                text: exportPatch(
                  leftFile.content,
                  rightFile.content,
                  leftFile.filename,
                  rightFile.filename,
                ),
                mediaType: PLAIN_TEXT_UTF8,
              },
              { saved: EXPORT_MESSAGES.patchDownloaded, failed: EXPORT_MESSAGES.saveFailed },
              notices,
            );
          },
        },
      ]}
    />
  );
}
