// Entry of the `image-diff` background worker.
import { serveWorkerJobs } from '../contract';
import { imageDiffJob } from '../documents/image/imageDiffJob';

serveWorkerJobs(imageDiffJob);
