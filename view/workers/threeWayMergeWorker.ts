// Entry of the `three-way-merge` background worker.
import { serveWorkerJobs } from '../contract';
import { mergeJob } from '../text/merge/mergeEngine';

serveWorkerJobs(mergeJob);
