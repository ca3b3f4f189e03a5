// The Markdown view's toolbar: the three modes, the badges, the diagram
// switch (only where something is rendered) and a hint for the mode.

import {
  MARKDOWN_MODES,
  MERMAID_SWITCH,
  MERMAID_SWITCH_TITLE,
  MODE_HINTS,
  SAFE_BADGE_TITLE,
  type MarkdownViewMode,
} from './markdownModes';
import './markdownView.css';

export function MarkdownToolbar(props: {
  mode: MarkdownViewMode;
  onModeChange: (mode: MarkdownViewMode) => void;
  mermaid: boolean;
  onMermaidChange: (on: boolean) => void;
}) {
  const { mode } = props;
  return (
    <div className="kv-md-toolbar">
      <div className="kv-md-modes" role="group" aria-label="Markdown の表示">
        {MARKDOWN_MODES.map((entry) => (
          <button
            key={entry.mode}
            type="button"
            className={`kv-md-mode${entry.mode === mode ? ' is-active' : ''}`}
            aria-pressed={entry.mode === mode}
            title={entry.help}
            onClick={() => props.onModeChange(entry.mode)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <span className="kv-md-badge">Markdown</span>
      <span className="kv-md-badge kv-md-badge--safe" title={SAFE_BADGE_TITLE}>
        安全表示
      </span>
      {mode !== 'source' && (
        <label className="kv-md-switch" title={MERMAID_SWITCH_TITLE}>
          <input
            type="checkbox"
            checked={props.mermaid}
            onChange={(event) => props.onMermaidChange(event.target.checked)}
          />
          {MERMAID_SWITCH}
        </label>
      )}
      <span className="kv-md-hint">{MODE_HINTS[mode]}</span>
    </div>
  );
}
