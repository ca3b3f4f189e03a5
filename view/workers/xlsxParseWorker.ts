// Entry of the `xlsx-parse` background worker.
import { serveWorkerJobs } from '../contract';
import { xlsxParseJob } from '../documents/spreadsheet/xlsxParseJob';

// Data in a crafted file must not be able to add properties to every object.
Object.freeze(Object.prototype);

serveWorkerJobs(xlsxParseJob);
