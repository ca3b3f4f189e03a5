// Two text PDFs of 100 pages (made here by LibreOffice from a generated text,
// 40 lines a page, one line in ten pages changed) in the real program window:
// each side's read from the drop to its card (pages per second of text
// extraction), and the text comparison from "比較する" to the first diff rows
// on screen. Beside it, poppler's `pdftotext -layout` on the same files and GNU
// diff on its output, which is what one would otherwise run. Under a virtual display:
//   xvfb-run -a dbus-run-session -- npx tsx bench/e2e/pdf.bench.ts
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { Driver, PROGRAM, type Session } from '../../tests/e2e/webdriver';
import { sized, skipped } from '../benchSize';

// A line changes on every tenth page, so the smoke run keeps ten.
const PAGES = sized(100, 10);
const LINES = 40;

const escapeXml = (s: string) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');

function documentText(changed: boolean): string {
  const paragraphs: string[] = [];
  for (let page = 1; page <= PAGES; page++) {
    for (let line = 1; line <= LINES; line++) {
      let text = `第${page}章 ${line}行目: 営業時間と定休日のご案内 (page ${page}, line ${line}) 0123456789`;
      if (changed && page % 10 === 0 && line === 20) text = `変更された行 ${page}-${line}`;
      const style = line === 1 && page > 1 ? ' text:style-name="Break"' : '';
      paragraphs.push(`<text:p${style}>${escapeXml(text)}</text:p>`);
    }
  }
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="Break" style:family="paragraph">
<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text>${paragraphs.join('\n')}</office:text></office:body></office:document>`;
}

/** Both PDFs, made by LibreOffice with a profile of its own so that no other instance interferes. */
function makePdfs(dir: string): [string, string] {
  writeFileSync(join(dir, 'before.fodt'), documentText(false));
  writeFileSync(join(dir, 'after.fodt'), documentText(true));
  execFileSync(
    'soffice',
    [
      `-env:UserInstallation=file://${join(dir, 'profile')}`,
      '--headless',
      '--convert-to',
      'pdf',
      '--outdir',
      dir,
      join(dir, 'before.fodt'),
      join(dir, 'after.fodt'),
    ],
    { stdio: 'ignore' },
  );
  return [join(dir, 'before.pdf'), join(dir, 'after.pdf')];
}

const onPath = (command: string) =>
  (process.env.PATH ?? '')
    .split(delimiter)
    .some((dir) => dir !== '' && existsSync(join(dir, command)));

function timed(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

async function drop(session: Session, slot: number, name: string, bytes: number[]) {
  await session.execute(
    `window.__kvFile = new File([new Uint8Array(arguments[0])], arguments[1]);`,
    [bytes, name],
  );
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const slot = document.querySelectorAll('.input-slot')[arguments[0]];
     const transfer = new DataTransfer();
     transfer.items.add(window.__kvFile);
     const start = performance.now();
     slot.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
     const check = () => {
       if (slot.textContent.includes(arguments[1]) && !slot.textContent.includes('読み込み中') && !slot.textContent.includes('ページ')) done(performance.now() - start);
       else if (performance.now() - start > 120000) done(-1);
       else setTimeout(check, 5);
     };
     check();`,
    [slot, name],
  );
}

async function main(): Promise<void> {
  const missing = ['soffice', 'pdftotext', 'diff', 'WebKitWebDriver'].filter((c) => !onPath(c));
  if (!existsSync(PROGRAM) || missing.length > 0 || !process.env.DISPLAY) {
    skipped(`pdf ${PAGES} pages: skipped (program, display or ${missing.join(', ')} missing)`);
    return;
  }
  const dir = mkdtempSync(join(tmpdir(), 'kelvorin-pdf-bench-'));
  try {
    const [before, after] = makePdfs(dir);
    const extract = timed(() => {
      execFileSync('pdftotext', ['-layout', before, join(dir, 'before.txt')]);
      execFileSync('pdftotext', ['-layout', after, join(dir, 'after.txt')]);
    });
    const diffMs = timed(() => {
      try {
        execFileSync('diff', [join(dir, 'before.txt'), join(dir, 'after.txt')], {
          stdio: 'ignore',
        });
      } catch {
        // diff exits 1 when the files differ
      }
    });

    const driver = await Driver.start();
    try {
      const session = await driver.open();
      await driver.request('POST', `/session/${session.id}/timeouts`, { script: 600000 });
      await session.waitFor(() =>
        session.execute<boolean>('return document.querySelectorAll(".input-slot").length === 2'),
      );
      const readLeft = await drop(session, 0, 'before.pdf', [...readFileSync(before)]);
      const readRight = await drop(session, 1, 'after.pdf', [...readFileSync(after)]);
      if (readLeft < 0 || readRight < 0) throw new Error('a PDF was not read within 120 s');
      await session.waitFor(() =>
        session.execute<boolean>(
          `return (document.querySelector('.intake-status')?.textContent ?? '').includes('比較できます')`,
        ),
      );
      // The view opens at the first change, so the rows on screen hold some page's header row
      // but not necessarily the first page's.
      const compare = await session.executeAsync<number>(
        `const done = arguments[arguments.length - 1];
         const start = performance.now();
         [...document.querySelectorAll('button')].find((b) => b.textContent.includes('比較する')).click();
         const check = () => {
           if (document.querySelector('.kv-diff-counter') && document.querySelector('.kv-diff-view')?.textContent.includes('━━━ Page ')) done(performance.now() - start);
           else if (performance.now() - start > 120000) done(-1);
           else setTimeout(check, 5);
         };
         check();`,
      );
      if (compare < 0) throw new Error('the PDF comparison showed no rows within 120 s');
      const s = (x: number) => `${(x / 1000).toFixed(2)} s`;
      const rate = (ms: number) => `${((PAGES * 1000) / ms).toFixed(0)} pages/s`;
      console.log(
        `pdf ${PAGES} pages × ${LINES} lines per side (${PAGES / 10} lines changed), in the window:`,
      );
      console.log(
        `  extraction: left ${s(readLeft)} (${rate(readLeft)}), right ${s(readRight)} (${rate(readRight)})`,
      );
      console.log(
        `  pdftotext -layout, both files: ${s(extract)} (${rate(extract / 2)} each); ratio ${((readLeft + readRight) / extract).toFixed(2)}`,
      );
      console.log(
        `  text comparison to the first rows on screen: ${s(compare)}; GNU diff on pdftotext output ${s(diffMs)}`,
      );
      const ours = readLeft + readRight + compare;
      console.log(
        `  drops to the first rows ${s(ours)}; pdftotext -layout × 2 + diff ${s(extract + diffMs)}; ratio ${(ours / (extract + diffMs)).toFixed(2)} (goal at most 2)`,
      );
      await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
    } finally {
      await driver.stop();
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
