// Entry of the `folder-compare` background worker.
import { serveWorkerJobs } from '../contract';
import { folderCompareJob } from '../documents/folder/folderCompareJob';

serveWorkerJobs(folderCompareJob);
