// Entry of the `excel-diff` background worker.
import { serveWorkerJobs } from '../contract';
import { workbookDiffJob } from '../documents/spreadsheet/workbookDiffJob';

serveWorkerJobs(workbookDiffJob);
