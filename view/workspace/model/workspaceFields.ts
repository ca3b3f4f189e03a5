// Field changes that carry rules: a whitespace or structure toggle leaves the
// applied profile, a profile run replaces those toggles, and an input set
// directly sends the tab back to editing without an undo.

import type { AppliedProfile, ComparisonWorkspace } from './comparisonWorkspace';

export type WorkspaceField = keyof ComparisonWorkspace;
export type FieldUpdate<K extends WorkspaceField> =
  ComparisonWorkspace[K] | ((previous: ComparisonWorkspace[K]) => ComparisonWorkspace[K]);

export function setWorkspaceField<K extends WorkspaceField>(
  workspace: ComparisonWorkspace,
  field: K,
  update: FieldUpdate<K>,
): ComparisonWorkspace {
  const previous = workspace[field];
  const value =
    typeof update === 'function'
      ? (update as (p: ComparisonWorkspace[K]) => ComparisonWorkspace[K])(previous)
      : update;
  if (Object.is(value, previous)) return workspace;
  const next: Record<string, unknown> = { ...workspace, [field]: value };
  if (field === 'ignoreWhitespace' || field === 'structuredDiff') next.appliedProfile = null;
  if (field === 'leftFile' || field === 'rightFile') {
    next.inputStage = 'editing';
    next.inputUndo = null;
  }
  return next as unknown as ComparisonWorkspace;
}

export function applyProfile(
  workspace: ComparisonWorkspace,
  profile: AppliedProfile,
): ComparisonWorkspace {
  return {
    ...workspace,
    appliedProfile: profile,
    profileRun: workspace.profileRun + 1,
    ignoreWhitespace: false,
    structuredDiff: false,
  };
}
