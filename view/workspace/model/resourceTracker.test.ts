import { describe, expect, it, vi } from 'vitest';
import { createDefaultWorkspace, type InputFile } from './comparisonWorkspace';
import { addTab, closeTab, createSessionTabs, updateTab } from './sessionTabs';
import { createResourceTracker } from './resourceTracker';

const native = (sourceId: string): InputFile => ({
  content: '',
  filename: 'big.log',
  nativeSource: { sourceId, filename: 'big.log', size: 10, modifiedMs: null },
});
const media = (url: string): InputFile => ({ content: url, filename: 'a.mp3' });

function setup() {
  const revokeUrl = vi.fn();
  const releaseNativeSource = vi.fn(() => Promise.resolve());
  const onError = vi.fn();
  return {
    revokeUrl,
    releaseNativeSource,
    onError,
    tracker: createResourceTracker({ revokeUrl, releaseNativeSource, onError }),
  };
}

describe('the resource tracker', () => {
  it('releases what no tab refers to any more, counting the undo snapshots', () => {
    const { tracker, revokeUrl, releaseNativeSource } = setup();
    let state = createSessionTabs('a', {
      ...createDefaultWorkspace(),
      leftFile: media('blob:one'),
      rightFile: native('source-1'),
    });
    state = addTab(state, 'b', { ...createDefaultWorkspace(), leftFile: media('blob:two') });
    tracker.reconcile(state);
    state = updateTab(state, 'a', (w) => ({
      ...w,
      leftFile: { content: '', filename: '' },
      inputUndo: {
        leftFile: w.leftFile,
        rightFile: w.rightFile,
        pdfSources: w.pdfSources,
        pendingRecovery: null,
      },
    }));
    tracker.reconcile(state);
    expect(revokeUrl).not.toHaveBeenCalled();
    state = closeTab(state, 'a', () => 'c');
    tracker.reconcile(state);
    expect(revokeUrl.mock.calls).toEqual([['blob:one']]);
    expect(releaseNativeSource.mock.calls).toEqual([['source-1']]);
  });

  it('passes release errors to the handler and carries on', async () => {
    const { tracker, releaseNativeSource, revokeUrl, onError } = setup();
    releaseNativeSource.mockImplementation(() => Promise.reject(new Error('gone')));
    revokeUrl.mockImplementation(() => {
      throw new Error('bad url');
    });
    tracker.adopt({ blobUrls: ['blob:x'], sourceIds: ['source-2'] });
    tracker.reconcile(createSessionTabs('a'));
    await Promise.resolve();
    expect(onError).toHaveBeenCalledTimes(2);
  });

  it('releases everything a microtask after teardown unless set up again, then refuses adoption', async () => {
    const { tracker, revokeUrl } = setup();
    tracker.adopt({ blobUrls: ['blob:kept'] });
    tracker.tearDown();
    tracker.setUp();
    await Promise.resolve();
    expect(revokeUrl).not.toHaveBeenCalled();
    tracker.tearDown();
    await Promise.resolve();
    expect(revokeUrl).toHaveBeenCalledWith('blob:kept');
    expect(tracker.adopt({ blobUrls: ['blob:late'] })).toBe(false);
  });
});
