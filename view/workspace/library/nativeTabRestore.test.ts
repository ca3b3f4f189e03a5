import { describe, expect, it, vi } from 'vitest';
import { buildOpenTabsRecord, workspaceFromStoredTab } from '../autosave/openTabsStore';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createSessionTabsOwner } from '../model/sessionTabsOwner';
import {
  CHANGED_SINCE_NOTE,
  NO_NATIVE_HOST_TEXT,
  reopenNativeFiles,
  type ReopenNativeSource,
} from './nativeTabRestore';

const handle = (sourceId: string, filename: string, restoreToken?: string) => ({
  sourceId,
  filename,
  size: 10,
  modifiedMs: 5,
  ...(restoreToken === undefined ? {} : { restoreToken }),
});

function nativeTab(left?: string, right?: string): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    inputStage: 'results',
    leftFile: { content: '', filename: 'a.log', nativeSource: handle('s1', 'a.log', left) },
    rightFile: { content: '', filename: 'b.log', nativeSource: handle('s2', 'b.log', right) },
  };
}

/** The tabs as a restart reads them back from their record. */
function throughRecord(workspaces: ComparisonWorkspace[]) {
  const owner = createSessionTabsOwner({ ...createDefaultWorkspace() });
  owner.restoreTabs(workspaces, 0);
  const record = buildOpenTabsRecord(owner.getState(), 1);
  return { record, workspaces: record?.tabs.map(workspaceFromStoredTab) ?? [] };
}

describe('large texts of restored tabs', () => {
  it('keeps a tab whose files have tokens and opens the same files again', async () => {
    const { record, workspaces } = throughRecord([nativeTab('pick-a', 'pick-b')]);
    expect(record?.skipped).toEqual([]);
    expect(workspaces[0]!.leftFile.nativeSource).toBeUndefined();
    const reopen: ReopenNativeSource = vi.fn(async (token: string) => ({
      ...handle(`new-${token}`, token === 'pick-a' ? 'a.log' : 'b.log', token),
      size: token === 'pick-b' ? 11 : 10,
      path: `/home/u/${token}.log`,
    }));
    const restored = await reopenNativeFiles(workspaces, reopen);
    expect(reopen).toHaveBeenCalledWith('pick-a');
    const tab = restored.workspaces[0]!;
    expect(tab.leftFile.nativeSource?.sourceId).toBe('new-pick-a');
    expect(tab.rightFile.nativeSource?.restoreToken).toBe('pick-b');
    expect(tab.leftFile.nativeRestore).toBeUndefined();
    expect(tab.inputStage).toBe('results');
    expect(restored.reopened).toEqual([
      '/home/u/pick-a.log',
      `/home/u/pick-b.log${CHANGED_SINCE_NOTE}`,
    ]);
    expect(restored.failures).toEqual([]);
  });

  it('says what the host said for a file it cannot open, and waits at the inputs', async () => {
    const { workspaces } = throughRecord([nativeTab('pick-a', 'pick-b')]);
    const restored = await reopenNativeFiles(workspaces, async (token) => {
      if (token === 'pick-b')
        throw new Error('ファイルが見つからないため復元できませんでした: /x/b.log');
      return { ...handle('n1', 'a.log', token), path: '/x/a.log' };
    });
    expect(restored.failures).toEqual(['ファイルが見つからないため復元できませんでした: /x/b.log']);
    const tab = restored.workspaces[0]!;
    expect(tab.rightFile).toEqual(createDefaultWorkspace().rightFile);
    expect(tab.leftFile.nativeSource?.sourceId).toBe('n1');
    expect(tab.inputStage).toBe('editing');
  });

  it('drops, as before, a tab whose host gave no token, and says so without a host', async () => {
    expect(throughRecord([nativeTab()]).record).toBeNull();
    const { workspaces } = throughRecord([nativeTab('pick-a', 'pick-b')]);
    const restored = await reopenNativeFiles(workspaces, undefined);
    expect(restored.failures).toEqual([NO_NATIVE_HOST_TEXT, NO_NATIVE_HOST_TEXT]);
  });
});
