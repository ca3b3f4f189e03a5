// The syntax language of a file name, with its grammar loading in the
// background and a version that bumps when it is ready.

import { useEffect, useSyncExternalStore } from 'react';
import { languageForFileName, type SyntaxLanguage } from '../presentation/languages';
import { prepareLanguage, subscribeSyntax, syntaxVersion } from '../presentation/syntaxHighlighter';

export function useSyntax(fileName: string): { language: SyntaxLanguage | null; version: number } {
  const language = languageForFileName(fileName);
  useEffect(() => {
    if (language !== null) void prepareLanguage(language);
  }, [language]);
  const version = useSyncExternalStore(subscribeSyntax, syntaxVersion, syntaxVersion);
  return { language, version };
}
