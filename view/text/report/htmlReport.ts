// The HTML report: the report body rendered to static markup inside a
// complete document that carries its own style sheet.

import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { languageForFileName } from '../presentation/languages';
import { prepareLanguage } from '../presentation/syntaxHighlighter';
import { ReportBody } from './ReportBody';
import { REPORT_TITLE, type ReportInput } from './reportModel';
import { REPORT_STYLES } from './reportStyles';

export const HTML_MEDIA_TYPE = 'text/html;charset=utf-8';

function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

/** The body as markup, syntax-coloured once the language's grammar is loaded. */
export async function renderReportBody(input: ReportInput): Promise<string> {
  const language = languageForFileName(input.rightName) ?? languageForFileName(input.leftName);
  if (language !== null) {
    try {
      await prepareLanguage(language);
    } catch {
      // Without its grammar the report is still complete, only uncoloured.
    }
  }
  return renderToStaticMarkup(createElement(ReportBody, { input, language }));
}

export async function buildHtmlReport(input: ReportInput): Promise<string> {
  const body = await renderReportBody(input);
  const title = `${REPORT_TITLE} — ${input.leftName} / ${input.rightName}`;
  return [
    '<!DOCTYPE html>',
    '<html lang="ja">',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${escapeHtml(title)}</title>`,
    `<style>body { margin: 16px; background: #ffffff; }${REPORT_STYLES}</style>`,
    '</head>',
    `<body>${body}</body>`,
    '</html>',
    '',
  ].join('\n');
}
