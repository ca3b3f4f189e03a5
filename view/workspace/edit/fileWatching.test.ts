import { describe, expect, it, vi } from 'vitest';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createSessionTabsOwner } from '../model/sessionTabsOwner';
import { watchLinkedFiles } from './fileWatching';

const linked = (left: string, right: string): ComparisonWorkspace => ({
  ...createDefaultWorkspace(),
  leftFile: { content: 'a', filename: 'a', savedFile: { fileId: left, savedText: 'a' } },
  rightFile: { content: 'b', filename: 'b', savedFile: { fileId: right, savedText: 'b' } },
});

describe('watching the linked files', () => {
  it('watches what the tabs link and lets a file go once no tab holds it', async () => {
    const tabs = createSessionTabsOwner(linked('file-1', 'file-2'));
    const calls: string[] = [];
    const commands = {
      watch: vi.fn(async (id: string) => void calls.push(`watch ${id}`)),
      unwatch: vi.fn(async (id: string) => void calls.push(`unwatch ${id}`)),
      release: vi.fn(async (id: string) => void calls.push(`release ${id}`)),
    };
    const stop = watchLinkedFiles(tabs, commands);
    expect(calls).toEqual(['watch file-1', 'watch file-2']);

    const second = tabs.addTab(linked('file-2', 'file-3'))!;
    expect(calls.slice(2)).toEqual(['watch file-3']);
    tabs.closeTab(tabs.getState().tabs[0]!.id);
    await vi.waitFor(() => expect(calls).toContain('release file-1'));
    expect(calls).not.toContain('unwatch file-2');
    tabs.closeTab(second);
    await vi.waitFor(() => expect(calls).toContain('release file-3'));
    stop();
  });
});
