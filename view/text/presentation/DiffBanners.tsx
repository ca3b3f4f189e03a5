// Banners above the panes and the empty state shown before any input.

import { CheckCircle2, FileQuestion, TriangleAlert } from 'lucide-react';
import { EMPTY_DESCRIPTION, EMPTY_TITLE } from './diffTexts';

export function DiffEmptyState() {
  return (
    <div className="kv-diff-empty" role="status">
      <FileQuestion size={32} aria-hidden="true" className="kv-diff-empty-icon" />
      <p className="kv-diff-empty-title">{EMPTY_TITLE}</p>
      <p className="kv-diff-empty-text">{EMPTY_DESCRIPTION}</p>
    </div>
  );
}

export function DiffBanner(props: { tone: 'identical' | 'warning'; text: string }) {
  const Icon = props.tone === 'identical' ? CheckCircle2 : TriangleAlert;
  return (
    <div className={`kv-diff-banner kv-diff-banner--${props.tone}`} role="status">
      <Icon size={16} aria-hidden="true" />
      <span>{props.text}</span>
    </div>
  );
}
