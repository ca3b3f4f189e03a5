// A pair of PDFs: their extracted texts compared as text, or their pages
// compared by how they look. The text mode comes first.

import { useState, type ComponentType, type ReactNode } from 'react';
import type { ResultsSlots as ResultsStore } from '../../contract/resultsSlots';
import { PdfVisualMode, type PagePairProps } from './PdfVisualMode';
import { MODE_TEXT, MODE_VISUAL, TEXT_HINT, VISUAL_HINT } from './pdfVisualModel';
import './pdfComparison.css';

export type PdfMode = 'text' | 'visual';

export interface PdfComparisonViewProps {
  /** The ordinary diff view of the two document texts. */
  readonly textView: ReactNode;
  readonly leftFile: Blob;
  readonly rightFile: Blob;
  readonly leftName: string;
  readonly rightName: string;
  readonly results?: ResultsStore;
  readonly PagePair: ComponentType<PagePairProps>;
}

const MODES = [
  { mode: 'text', ...MODE_TEXT },
  { mode: 'visual', ...MODE_VISUAL },
] as const;

export function PdfComparisonView(props: PdfComparisonViewProps) {
  const [mode, setMode] = useState<PdfMode>('text');
  return (
    <div className="pdf-comparison">
      <div className="pdf-toolbar">
        <div className="pdf-modes" role="group" aria-label="PDF の比較方法">
          {MODES.map((m) => (
            <button
              key={m.mode}
              type="button"
              className="pdf-mode"
              title={m.title}
              aria-pressed={mode === m.mode}
              onClick={() => setMode(m.mode)}
            >
              {m.label}
            </button>
          ))}
        </div>
        <span className="pdf-hint">{mode === 'text' ? TEXT_HINT : VISUAL_HINT}</span>
      </div>
      {mode === 'text' ? (
        props.textView
      ) : (
        <PdfVisualMode
          leftFile={props.leftFile}
          rightFile={props.rightFile}
          leftName={props.leftName}
          rightName={props.rightName}
          results={props.results}
          PagePair={props.PagePair}
        />
      )}
    </div>
  );
}
