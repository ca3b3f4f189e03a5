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

// The highlighter colours a few milliseconds' worth of new lines per burst and
// caches them; the body is rendered again after a pause until it no longer
// changes, within a bound, so that a long report still comes out.
const COLOUR_PAUSE_MS = 60;
const COLOUR_PASSES = 40;

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The body as markup, syntax-coloured once the language's grammar is loaded. */
export async function renderReportBody(input: ReportInput): Promise<string> {
  const language = languageForFileName(input.rightName) ?? languageForFileName(input.leftName);
  const render = () => renderToStaticMarkup(createElement(ReportBody, { input, language }));
  if (language === null) return render();
  try {
    await prepareLanguage(language);
  } catch {
    // Without its grammar the report is still complete, only uncoloured.
    return render();
  }
  let markup = render();
  for (let pass = 0; pass < COLOUR_PASSES; pass++) {
    await pause(COLOUR_PAUSE_MS);
    const next = render();
    if (next === markup) break;
    markup = next;
  }
  return markup;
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
