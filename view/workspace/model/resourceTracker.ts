// Temporary media URLs and native source ids live outside the view's memory
// management: nothing frees them unless we do. The tracker keeps the set that
// some tab (or some tab's undo) still refers to and releases the rest.

import type { InputFile } from './comparisonWorkspace';
import type { SessionTabsState } from './sessionTabs';

export interface HeldResources {
  readonly blobUrls: readonly string[];
  readonly sourceIds: readonly string[];
}

export interface ResourceReleasers {
  revokeUrl(url: string): void;
  releaseNativeSource(sourceId: string): Promise<unknown> | void;
  onError?(error: unknown): void;
}

export interface ResourceTracker {
  /** Releases whatever no tab refers to any more. */
  reconcile(state: SessionTabsState): void;
  /** Holds a new file's resources until the next reconcile; false once disposed. */
  adopt(resources: Partial<HeldResources>): boolean;
  /** The workspace was set up (again): cancels a pending teardown. */
  setUp(): void;
  /** Releases everything one microtask later unless set up again meanwhile. */
  tearDown(): void;
  isDisposed(): boolean;
}

function fileResources(file: InputFile, urls: Set<string>, sources: Set<string>): void {
  if (file.content.startsWith('blob:')) urls.add(file.content);
  if (file.nativeSource) sources.add(file.nativeSource.sourceId);
}

export function resourcesOf(state: SessionTabsState): { urls: Set<string>; sources: Set<string> } {
  const urls = new Set<string>();
  const sources = new Set<string>();
  for (const { workspace } of state.tabs) {
    fileResources(workspace.leftFile, urls, sources);
    fileResources(workspace.rightFile, urls, sources);
    if (workspace.inputUndo) {
      fileResources(workspace.inputUndo.leftFile, urls, sources);
      fileResources(workspace.inputUndo.rightFile, urls, sources);
    }
  }
  return { urls, sources };
}

export function createResourceTracker(releasers: ResourceReleasers): ResourceTracker {
  let urls = new Set<string>();
  let sources = new Set<string>();
  let disposed = false;
  let generation = 0;

  const guard = (run: () => unknown) => {
    try {
      const result = run();
      if (result instanceof Promise) result.catch((e: unknown) => releasers.onError?.(e));
    } catch (e) {
      releasers.onError?.(e);
    }
  };

  const release = (droppedUrls: Iterable<string>, droppedSources: Iterable<string>) => {
    for (const url of droppedUrls) guard(() => releasers.revokeUrl(url));
    for (const id of droppedSources) guard(() => releasers.releaseNativeSource(id));
  };

  return {
    reconcile(state) {
      if (disposed) return;
      const next = resourcesOf(state);
      release(
        [...urls].filter((u) => !next.urls.has(u)),
        [...sources].filter((s) => !next.sources.has(s)),
      );
      urls = next.urls;
      sources = next.sources;
    },
    adopt(resources) {
      if (disposed) return false;
      for (const url of resources.blobUrls ?? []) urls.add(url);
      for (const id of resources.sourceIds ?? []) sources.add(id);
      return true;
    },
    setUp() {
      generation += 1;
      disposed = false;
    },
    tearDown() {
      const at = generation;
      queueMicrotask(() => {
        if (at !== generation) return;
        disposed = true;
        release(urls, sources);
        urls = new Set();
        sources = new Set();
      });
    },
    isDisposed: () => disposed,
  };
}
