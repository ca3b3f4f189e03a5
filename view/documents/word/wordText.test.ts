import { readFileSync } from 'node:fs';
import { strToU8, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { ComparisonWorkerCancelledError } from '../../contract';
import { extractWordText, WORD_DECODE_MESSAGE } from './wordText';

const NS = [
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"',
  'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"',
  'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"',
  'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"',
  'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"',
  'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"',
  'xmlns:v="urn:schemas-microsoft-com:vml"',
  'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"',
].join(' ');

/** The smallest package a reader accepts, with the given body. */
function docx(body: string): Blob {
  const bytes = zipSync({
    '[Content_Types].xml': strToU8(
      '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/></Types>',
    ),
    '_rels/.rels': strToU8(
      '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    ),
    'word/document.xml': strToU8(
      `<?xml version="1.0"?><w:document ${NS}><w:body>${body}</w:body></w:document>`,
    ),
  });
  return new Blob([bytes]);
}

const p = (inner: string) => `<w:p>${inner}</w:p>`;
const r = (text: string) => `<w:r><w:t xml:space="preserve">${text}</w:t></w:r>`;
const box = (inner: string) =>
  `<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>${inner}</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>` +
  `<mc:Fallback><w:pict><v:rect><v:textbox><w:txbxContent>${inner}</w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>`;

describe('extractWordText', () => {
  it('reads a LibreOffice document with a table, a line break and tracked changes', async () => {
    const file = new Blob([readFileSync(new URL('./fixtures/tracked.docx', import.meta.url))]);
    expect(await extractWordText(file)).toBe(
      [
        '営業時間のお知らせ',
        // The manual line break contributes nothing: one line, the parts joined.
        '一行目二行目',
        '左\t右',
        // Insertion kept, deletion left out.
        '変更追加した語と残る語',
        // The footnote's text is not part of the body; neither are header and footer.
        '脚注のある文',
        'A1',
        'B1',
        'A2',
        'B2 上',
        'B2 下',
        '枠の前枠の後',
        'テキストボックスの文',
        '最後の段落',
        '',
      ].join('\n\n'),
    );
  });

  it.each([
    [
      'runs and hyperlinks',
      p(`<w:hyperlink r:id="x">${r('リンク')}</w:hyperlink>${r('文')}`),
      'リンク文',
    ],
    [
      'hyphens and tabs',
      p(
        '<w:r><w:t>a</w:t><w:noBreakHyphen/><w:t>b</w:t><w:softHyphen/><w:t>c</w:t><w:tab/><w:t>d</w:t></w:r>',
      ),
      'a\u2011b\u00adc\td',
    ],
    [
      'line, page and column breaks',
      p(
        '<w:r><w:t>p</w:t><w:br/><w:t>q</w:t><w:br w:type="page"/><w:t>r</w:t><w:br w:type="column"/><w:t>s</w:t></w:r>',
      ),
      'pqrs',
    ],
    [
      'content controls inline and around paragraphs',
      p(`${r('前')}<w:sdt><w:sdtContent>${r('中')}</w:sdtContent></w:sdt>${r('後')}`) +
        `<w:sdt><w:sdtContent>${p(r('ブロック'))}</w:sdtContent></w:sdt>`,
      '前中後\n\nブロック',
    ],
    [
      'a check box content control',
      p(
        `<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val="1"/></w14:checkbox></w:sdtPr><w:sdtContent>${r('☒')}</w:sdtContent></w:sdt>${r('済み')}`,
      ),
      '☒済み',
    ],
    [
      'a text box after its anchoring paragraph',
      p(`${r('前')}${box(p(r('箱1')) + p(r('箱2')))}${r('後')}`) + p(r('次')),
      '前後\n\n箱1\n\n箱2\n\n次',
    ],
    [
      'insertions, deletions and moves',
      p(
        `<w:ins>${r('入')}</w:ins><w:del><w:r><w:delText>消</w:delText></w:r></w:del>` +
          `<w:moveFrom>${r('元')}</w:moveFrom><w:moveTo>${r('先')}</w:moveTo>`,
      ),
      '入先',
    ],
    [
      'a deleted paragraph mark joining two paragraphs',
      `<w:p><w:pPr><w:rPr><w:del w:id="1" w:author="x"/></w:rPr></w:pPr>${r('上の')}</w:p>` +
        p(r('下の')),
      '上の下の',
    ],
    [
      'a simple field keeps its result',
      p(
        `${r('全')}<w:fldSimple w:instr=" IF 2 > 1 &quot;x&quot; ">${r('3')}</w:fldSimple>${r('頁')}`,
      ),
      '全3頁',
    ],
    [
      'nested tables cell by cell',
      `<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>${p(r('内'))}</w:tc></w:tr></w:tbl>${p(r('外'))}</w:tc><w:tc>${p(r('隣'))}</w:tc></w:tr></w:tbl>`,
      '内\n\n外\n\n隣',
    ],
  ])('reads %s', async (_, body, expected) => {
    expect(await extractWordText(docx(body))).toBe(`${expected}\n\n`);
  });

  it.each([
    ['bytes that are no package', new Blob(['plain text, not a zip'])],
    ['a package without a document', new Blob([zipSync({ 'a.txt': strToU8('x') })])],
  ])('refuses %s with its message', async (_, file) => {
    await expect(extractWordText(file)).rejects.toThrow(WORD_DECODE_MESSAGE);
  });

  it('stops when cancelled', async () => {
    const controller = new AbortController();
    controller.abort('user');
    await expect(extractWordText(docx(p(r('x'))), controller.signal)).rejects.toBeInstanceOf(
      ComparisonWorkerCancelledError,
    );
  });
});
