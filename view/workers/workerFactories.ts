// Every background worker of the view is made here, and each engine gets its
// worker from here. The bundler finds a worker's entry by the form
// `new Worker(new URL('./entry.ts', import.meta.url), { type: 'module' })`, so
// each factory writes it out; kept in this folder, the entries are named beside
// themselves and the layers see who builds them.

import { withWorker } from '../contract';
import { imageDiffEngineParts } from '../documents/image/imageDiffEngine';
import { workbookDiffEngineParts } from '../documents/spreadsheet/workbookDiffEngine';
import { threeWayMergeEngineParts } from '../text/merge/mergeEngine';
import { textDiffEngineParts } from '../text/worker/textDiffEngine';

export const workerFactories = {
  textDiff: (): Worker =>
    new Worker(new URL('./textDiffWorker.ts', import.meta.url), { type: 'module' }),
  threeWayMerge: (): Worker =>
    new Worker(new URL('./threeWayMergeWorker.ts', import.meta.url), { type: 'module' }),
  excelDiff: (): Worker =>
    new Worker(new URL('./excelDiffWorker.ts', import.meta.url), { type: 'module' }),
  xlsxParse: (): Worker =>
    new Worker(new URL('./xlsxParseWorker.ts', import.meta.url), { type: 'module' }),
  imageDiff: (): Worker =>
    new Worker(new URL('./imageDiffWorker.ts', import.meta.url), { type: 'module' }),
  runtimeProbe: (): Worker =>
    new Worker(new URL('./runtimeProbeWorker.ts', import.meta.url), { type: 'module' }),
} as const;

export const textDiffEngine = withWorker(textDiffEngineParts, workerFactories.textDiff);
export const threeWayMergeEngine = withWorker(
  threeWayMergeEngineParts,
  workerFactories.threeWayMerge,
);
export const workbookDiffEngine = withWorker(workbookDiffEngineParts, workerFactories.excelDiff);
export const imageDiffEngine = withWorker(imageDiffEngineParts, workerFactories.imageDiff);
