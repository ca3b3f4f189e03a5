import type { WorkerJobDefinition } from '../../contract';
import { parseWorkbook } from './xlsxParse';

// The `xlsx-parse` job: the file's bytes in, the workbook document out.

export const XLSX_PAYLOAD_MESSAGE = 'XLSX解析要求にArrayBufferがありません';

export interface XlsxParsePayload {
  readonly buffer: ArrayBuffer;
}

export function readXlsxParsePayload(value: unknown): XlsxParsePayload {
  const buffer = (value as { buffer?: unknown } | null)?.buffer;
  if (typeof value !== 'object' || value === null || !(buffer instanceof ArrayBuffer)) {
    throw new TypeError(XLSX_PAYLOAD_MESSAGE);
  }
  return { buffer };
}

export const xlsxParseJob: WorkerJobDefinition<XlsxParsePayload, string> = {
  readPayload: readXlsxParsePayload,
  run: (payload) => parseWorkbook(new Uint8Array(payload.buffer)),
  failure: {
    code: 'XLSX_PARSE_FAILED',
    category: 'engine',
    pipelineStage: 'decode',
    retryable: false,
    details: { operation: 'xlsxParse' },
  },
};
