// Printing a report: its body goes into one container that the print style
// sheet alone shows, the print dialog opens, and the container goes away
// after printing (at the latest 1000 ms after the dialog call returned).

import { REPORT_STYLES } from './reportStyles';

export const PRINT_ROOT_ID = 'kelvorin-print-root';
export const PRINT_CLEANUP_MS = 1000;

const PRINT_ONLY = `
#${PRINT_ROOT_ID} { display: none; }
@media print {
  body > *:not(#${PRINT_ROOT_ID}) { display: none !important; }
  #${PRINT_ROOT_ID} { display: block; }
}`;

export function printReportBody(bodyHtml: string, win: Window = window): void {
  if (typeof win.print !== 'function') throw new Error('printing is not available');
  const doc = win.document;
  doc.getElementById(PRINT_ROOT_ID)?.remove();
  const root = doc.createElement('div');
  root.id = PRINT_ROOT_ID;
  const style = doc.createElement('style');
  style.textContent = PRINT_ONLY + REPORT_STYLES;
  root.append(style);
  const body = doc.createElement('div');
  // The markup is the report's own static rendering; file contents in it are escaped.
  body.innerHTML = bodyHtml;
  root.append(body);
  doc.body.append(root);
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    win.removeEventListener('afterprint', remove);
    root.remove();
  };
  win.addEventListener('afterprint', remove);
  try {
    win.print();
  } catch (error) {
    remove();
    throw error;
  }
  win.setTimeout(remove, PRINT_CLEANUP_MS);
}
