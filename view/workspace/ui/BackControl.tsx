// The header's way back from a comparison to its input (or its folder).

import { ArrowLeft } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { showsIntake } from '../intake/inputProblem';
import { focusWhenDrawn } from './deferredFocus';
import { backLabel } from '../model/workspaceModes';
import { useActiveWorkspace, useController } from './workspaceContext';

export function BackControl() {
  const controller = useController();
  const { tabId, workspace } = useActiveWorkspace();
  const button = useRef<HTMLButtonElement>(null);

  useEffect(
    () =>
      controller.onFocusRequest((request) => {
        if (request.kind !== 'back') return;
        focusWhenDrawn(() => button.current);
      }),
    [controller],
  );

  // The slot keeps its width while the intake shows, so the tabs beside it never move.
  if (showsIntake(workspace)) return <div className="back-slot" aria-hidden="true" />;
  return (
    <div className="back-slot">
      <button
        ref={button}
        type="button"
        className="back-control"
        onClick={() => controller.goBack(tabId)}
      >
        <ArrowLeft size={15} aria-hidden="true" />
        {backLabel(workspace)}
      </button>
    </div>
  );
}
