// The bar above the panes: the hunk counter, previous/next, search and, when
// the owner lets the user change them, the view options.

import { ArrowDown, ArrowUp, Search } from 'lucide-react';
import type { ReactNode } from 'react';
import {
  NEXT_HUNK_LABEL,
  NEXT_HUNK_TITLE,
  PREVIOUS_HUNK_LABEL,
  PREVIOUS_HUNK_TITLE,
  SEARCH_LABEL,
} from './diffTexts';
import { canStep, navigationCounterText, type StepDirection } from './navigation';

export interface DiffNavigationBarProps {
  readonly activeIndex: number;
  readonly hunkCount: number;
  readonly onStep: (direction: StepDirection) => void;
  readonly onOpenSearch: () => void;
  readonly children?: ReactNode;
}

export function DiffNavigationBar(props: DiffNavigationBarProps) {
  const { activeIndex, hunkCount } = props;
  return (
    <div className="kv-diff-navbar">
      <span className="kv-diff-counter" aria-live="polite">
        {navigationCounterText(activeIndex, hunkCount)}
      </span>
      <button
        type="button"
        className="kv-diff-icon-button"
        title={PREVIOUS_HUNK_TITLE}
        aria-label={PREVIOUS_HUNK_LABEL}
        disabled={!canStep(activeIndex, hunkCount, 'previous')}
        onClick={() => props.onStep('previous')}
      >
        <ArrowUp size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="kv-diff-icon-button"
        title={NEXT_HUNK_TITLE}
        aria-label={NEXT_HUNK_LABEL}
        disabled={!canStep(activeIndex, hunkCount, 'next')}
        onClick={() => props.onStep('next')}
      >
        <ArrowDown size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="kv-diff-icon-button"
        title={`${SEARCH_LABEL} (Ctrl+F)`}
        aria-label={SEARCH_LABEL}
        onClick={props.onOpenSearch}
      >
        <Search size={16} aria-hidden="true" />
      </button>
      {props.children}
    </div>
  );
}
