import { describe, expect, it } from 'vitest';
import { decideDocuments, TOO_LARGE_DOCUMENT } from './documentTexts';
import type { FolderEngine } from './nativeFolderTabs';

const b64 = (text: string) => btoa(text);

describe('documents decided by their texts', () => {
  it('asks for waiting pairs a batch at a time, reads each side, and hands back texts or why not', async () => {
    const batches = [
      [
        { id: 1, path: 'a.docx' },
        { id: 2, path: 'b.pdf' },
      ],
      [{ id: 3, path: 'c.xlsx' }],
      [],
    ];
    const calls: [string, Record<string, unknown>][] = [];
    const files: Record<string, { data: string; truncated: boolean }> = {
      '1left': { data: b64('L1'), truncated: false },
      '1right': { data: b64('R1'), truncated: false },
      '2left': { data: b64('broken'), truncated: false },
      '2right': { data: b64('R2'), truncated: false },
      '3left': { data: b64('big'), truncated: true },
      '3right': { data: b64('R3'), truncated: false },
    };
    const engine = {
      invoke: (command: string, args: Record<string, unknown>) => {
        calls.push([command, args]);
        if (command === 'native_get_folder_documents')
          return Promise.resolve({ generation: 4, rows: batches.shift() ?? [] });
        if (command === 'native_read_folder_entry')
          return Promise.resolve({
            present: true,
            kind: 'file',
            ...files[`${String(args.rowId)}${String(args.side)}`],
          });
        return Promise.resolve(null);
      },
      listen: () => () => undefined,
    } as unknown as FolderEngine;
    const read = (bytes: Uint8Array, name: string) => {
      const text = new TextDecoder().decode(bytes);
      if (text === 'broken') return Promise.reject(new Error(`${name}: 壊れています`));
      return Promise.resolve(`${name}:${text}`);
    };
    await decideDocuments(
      engine,
      { sessionId: 's', generation: 4 },
      read,
      new AbortController().signal,
    );
    const decided = calls.filter(([c]) => c === 'native_set_folder_document_texts');
    expect(decided.map(([, a]) => a)).toEqual([
      { sessionId: 's', generation: 4, rowId: 1, left: 'a.docx:L1', right: 'a.docx:R1' },
      { sessionId: 's', generation: 4, rowId: 2, failure: 'b.pdf: 壊れています' },
      { sessionId: 's', generation: 4, rowId: 3, failure: TOO_LARGE_DOCUMENT },
    ]);
    expect(calls.filter(([c]) => c === 'native_get_folder_documents')).toHaveLength(3);
    // Only the pairs the engine named were read, each side as bytes.
    expect(
      calls.filter(([c]) => c === 'native_read_folder_entry').every(([, a]) => a.asBytes === true),
    ).toBe(true);
  });

  it('stops when aborted, handing back nothing more', async () => {
    const controller = new AbortController();
    const calls: string[] = [];
    const engine = {
      invoke: (command: string) => {
        calls.push(command);
        controller.abort();
        return Promise.resolve({ generation: 1, rows: [{ id: 1, path: 'a.docx' }] });
      },
      listen: () => () => undefined,
    } as unknown as FolderEngine;
    await decideDocuments(
      engine,
      { sessionId: 's', generation: 1 },
      () => Promise.resolve(''),
      controller.signal,
    );
    expect(calls).toEqual(['native_get_folder_documents']);
  });
});
