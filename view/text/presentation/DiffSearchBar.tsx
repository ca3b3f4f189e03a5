// The search bar of the diff: Enter and Shift+Enter step through the hits,
// Escape closes it and clears the query.

import { ChevronDown, ChevronUp, X } from 'lucide-react';
import type { KeyboardEvent, RefObject } from 'react';
import { matchesShortcut } from '../../contract/command';
import { openSearchCommand } from './diffCommands';
import {
  SEARCH_CASE_SENSITIVE,
  SEARCH_CLOSE,
  SEARCH_LABEL,
  SEARCH_NEXT,
  SEARCH_PREVIOUS,
} from './diffTexts';

export interface DiffSearchBarProps {
  readonly field: RefObject<HTMLInputElement | null>;
  readonly query: string;
  readonly caseSensitive: boolean;
  readonly counter: string;
  readonly hasHits: boolean;
  readonly onQueryChange: (query: string) => void;
  readonly onCaseSensitiveChange: (value: boolean) => void;
  readonly onStep: (direction: 1 | -1) => void;
  readonly onClose: () => void;
}

export function DiffSearchBar({ field, ...props }: DiffSearchBarProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      props.onStep(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      props.onClose();
    } else if (openSearchCommand.shortcuts.some((s) => matchesShortcut(s, event))) {
      // Already searching: select the query again instead of the page's own find.
      event.preventDefault();
      event.currentTarget.select();
    }
  };
  return (
    <div className="kv-diff-search" role="search">
      <input
        ref={field}
        type="search"
        className="kv-diff-search-field"
        placeholder={SEARCH_LABEL}
        aria-label={SEARCH_LABEL}
        value={props.query}
        spellCheck={false}
        onChange={(event) => props.onQueryChange(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <label className="kv-diff-search-case">
        <input
          type="checkbox"
          checked={props.caseSensitive}
          onChange={(event) => props.onCaseSensitiveChange(event.target.checked)}
        />
        {SEARCH_CASE_SENSITIVE}
      </label>
      <span className="kv-diff-search-counter" role="status" aria-live="polite">
        {props.counter}
      </span>
      <button
        type="button"
        className="kv-diff-icon-button"
        title={SEARCH_PREVIOUS}
        aria-label={SEARCH_PREVIOUS}
        disabled={!props.hasHits}
        onClick={() => props.onStep(-1)}
      >
        <ChevronUp size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="kv-diff-icon-button"
        title={SEARCH_NEXT}
        aria-label={SEARCH_NEXT}
        disabled={!props.hasHits}
        onClick={() => props.onStep(1)}
      >
        <ChevronDown size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="kv-diff-icon-button"
        title={SEARCH_CLOSE}
        aria-label={SEARCH_CLOSE}
        onClick={props.onClose}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
