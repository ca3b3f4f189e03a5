import { describe, expect, it } from 'vitest';
import type { FolderSessionStatus, NativeFolderRow } from '../../native/folderSchemas';
import { pairFile, readSavableSide } from './folderPairFiles';
import type { FolderEngine } from './nativeFolderTabs';

const session = { sessionId: 'folder-session-1', generation: 3 } as FolderSessionStatus;
const row = { id: 7, path: 'sub/a.txt', content: 'text' } as NativeFolderRow;

type Entry = Record<string, unknown>;

function engineWith(entry: Entry | Error, fileId: string | null | Error = 'file-9') {
  const calls: [string, Record<string, unknown>][] = [];
  const engine = {
    invoke: (command: string, args: Record<string, unknown>) => {
      calls.push([command, args]);
      if (command === 'native_choose_folder_file') {
        return fileId instanceof Error ? Promise.reject(fileId) : Promise.resolve({ fileId });
      }
      if (command === 'native_read_folder_entry') {
        return entry instanceof Error ? Promise.reject(entry) : Promise.resolve(entry);
      }
      return Promise.resolve(null);
    },
    listen: () => () => {},
  } as unknown as FolderEngine;
  return { engine, calls };
}

const TEXT: Entry = {
  present: true,
  kind: 'file',
  binary: false,
  text: '一\n二\n',
  encoding: 'shift_jis',
  exact: true,
  truncated: false,
};

describe('a folder pair side opened for editing', () => {
  it('asks the host for the file by its row before reading the text, never by a path', async () => {
    const { engine, calls } = engineWith(TEXT);
    const side = await readSavableSide(engine, session, row, 'right');
    expect(side).toEqual({ text: '一\n二\n', fileId: 'file-9' });
    expect(calls.map(([c]) => c)).toEqual([
      'native_choose_folder_file',
      'native_read_folder_entry',
    ]);
    expect(calls[0]?.[1]).toEqual({
      sessionId: 'folder-session-1',
      generation: 3,
      rowId: 7,
      side: 'right',
    });
    expect(pairFile(side, row.path)).toEqual({
      content: '一\n二\n',
      filename: 'sub/a.txt',
      savedFile: { fileId: 'file-9', savedText: '一\n二\n' },
    });
  });

  it.each([
    ['binary', { present: true, kind: 'file', binary: true, truncated: false }, null],
    [
      'too large',
      { ...TEXT, truncated: true },
      'ファイルが大きすぎるため開けません（上限 20 MiB）',
    ],
    ['unreadable', new Error('読み込めませんでした'), '読み込めませんでした'],
  ] as const)('lets go of the identifier when the side is %s', async (_, entry, thrown) => {
    const { engine, calls } = engineWith(entry as Entry | Error);
    const read = readSavableSide(engine, session, row, 'left');
    if (thrown === null) await expect(read).resolves.toBeNull();
    else await expect(read).rejects.toThrow(thrown);
    expect(calls.filter(([c]) => c === 'native_release_chosen_file')).toEqual([
      ['native_release_chosen_file', { fileId: 'file-9' }],
    ]);
  });

  it('still opens without an identifier, which then saves only under a new name', async () => {
    for (const refused of [null, new Error('保存先として使えません')]) {
      const { engine } = engineWith(TEXT, refused);
      const side = await readSavableSide(engine, session, row, 'left');
      expect(pairFile(side, row.path)).toEqual({ content: '一\n二\n', filename: 'sub/a.txt' });
    }
  });
});
