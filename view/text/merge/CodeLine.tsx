// One line of code, coloured by its file's language when the grammar is ready.

import { memo } from 'react';
import { DiffLineContent } from '../presentation/DiffLineContent';
import type { SyntaxLanguage } from '../presentation/languages';
import { tokenizeLine } from '../presentation/syntaxHighlighter';

const NONE: readonly never[] = [];

export const CodeLine = memo(function CodeLine(props: {
  text: string;
  language: SyntaxLanguage | null;
  /** Changes when a grammar finishes loading. */
  syntaxVersion: number;
}) {
  const tokens = props.language === null ? null : tokenizeLine(props.language, props.text);
  return (
    <DiffLineContent
      content={props.text}
      tokens={tokens}
      inline={NONE}
      hits={NONE}
      showWhitespace={false}
      markTone="added"
    />
  );
});
