// What a tab shows: its intake while inputs are edited or incomplete, its
// results once the comparison has started.

import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { showsIntake } from '../intake/inputProblem';
import { IntakeScreen } from '../ui/IntakeScreen';
import { ResultsScreen } from './ResultsScreen';

export function ComparisonPanel({ workspace }: { workspace: ComparisonWorkspace }) {
  return showsIntake(workspace) ? (
    <IntakeScreen workspace={workspace} />
  ) : (
    <ResultsScreen workspace={workspace} />
  );
}
