// No two tabs may share mutable parts: a workspace entering a tab is copied,
// one level deep for its inputs and deeply for its profile. An update copies
// only the parts the update replaced, so unchanged parts keep their identity.

import type {
  AppliedProfile,
  ComparisonWorkspace,
  InputFile,
  InputUndo,
  PendingRecovery,
  PerSide,
} from './comparisonWorkspace';

export function copyInputFile(file: InputFile): InputFile {
  const copy: { -readonly [K in keyof InputFile]: InputFile[K] } = { ...file };
  if (file.sourceMetadata) copy.sourceMetadata = { ...file.sourceMetadata };
  if (file.nativeSource) copy.nativeSource = { ...file.nativeSource };
  if (file.encoding) copy.encoding = { ...file.encoding };
  return copy;
}

function copyPerSide<T>(pair: PerSide<T>): PerSide<T> {
  return { left: pair.left, right: pair.right };
}

export function copyPendingRecovery(recovery: PendingRecovery | null): PendingRecovery | null {
  if (recovery === null) return null;
  return {
    recentComparisonId: recovery.recentComparisonId,
    left: { expected: { ...recovery.left.expected }, recovered: recovery.left.recovered },
    right: { expected: { ...recovery.right.expected }, recovered: recovery.right.recovered },
  };
}

function copyInputUndo(undo: InputUndo | null): InputUndo | null {
  if (undo === null) return null;
  return {
    leftFile: copyInputFile(undo.leftFile),
    rightFile: copyInputFile(undo.rightFile),
    pdfSources: copyPerSide(undo.pdfSources),
    pendingRecovery: copyPendingRecovery(undo.pendingRecovery),
  };
}

function copyProfile(profile: AppliedProfile | null): AppliedProfile | null {
  return profile === null ? null : (structuredClone(profile) as AppliedProfile);
}

type Copier = (value: never) => unknown;

const COPIERS: { readonly [K in keyof ComparisonWorkspace]?: Copier } = {
  leftFile: copyInputFile as Copier,
  rightFile: copyInputFile as Copier,
  baseFile: copyInputFile as Copier,
  pdfSources: copyPerSide as Copier,
  structuredErrors: copyPerSide as Copier,
  inputLoading: copyPerSide as Copier,
  pendingRecovery: copyPendingRecovery as Copier,
  inputUndo: copyInputUndo as Copier,
  appliedProfile: copyProfile as Copier,
};

const COPIED_KEYS = Object.keys(COPIERS) as (keyof ComparisonWorkspace)[];

function copyPart(key: keyof ComparisonWorkspace, value: unknown): unknown {
  const copier = COPIERS[key];
  return copier ? copier(value as never) : value;
}

/** A full copy for a workspace entering a tab. */
export function copyWorkspace(workspace: ComparisonWorkspace): ComparisonWorkspace {
  const copy: Record<string, unknown> = { ...workspace };
  for (const key of COPIED_KEYS) copy[key] = copyPart(key, workspace[key]);
  return copy as unknown as ComparisonWorkspace;
}

/** Copies only the parts of `next` that are not the very parts of `previous`. */
export function copyChangedParts(
  previous: ComparisonWorkspace,
  next: ComparisonWorkspace,
): ComparisonWorkspace {
  if (next === previous) return previous;
  const copy: Record<string, unknown> = { ...next };
  for (const key of COPIED_KEYS) {
    if (next[key] !== previous[key]) copy[key] = copyPart(key, next[key]);
  }
  return copy as unknown as ComparisonWorkspace;
}
