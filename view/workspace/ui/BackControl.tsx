// The header's way back from a comparison to its input (or its folder).

import { ArrowLeft } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { showsIntake } from '../intake/inputProblem';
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
        requestAnimationFrame(() => button.current?.focus());
      }),
    [controller],
  );

  if (showsIntake(workspace)) return null;
  return (
    <button
      ref={button}
      type="button"
      className="back-control"
      onClick={() => controller.goBack(tabId)}
    >
      <ArrowLeft size={15} aria-hidden="true" />
      {backLabel(workspace)}
    </button>
  );
}
