// Entry of the `text-diff` background worker.
import { serveWorkerJobs } from '../contract';
import { textDiffJob } from '../text/worker/textDiffJob';

serveWorkerJobs(textDiffJob);
