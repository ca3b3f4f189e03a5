// Why a document's text could not be fully read. A document that raises one
// of these is not compared at all: no partial text is ever used.

export type RichFileParseErrorCode =
  | 'PDF_PASSWORD_REQUIRED'
  | 'PDF_DECODE_FAILED'
  | 'PDF_PAGE_DECODE_FAILED'
  | 'PDF_TEXT_LAYER_MISSING';

export const PDF_PASSWORD_MESSAGE = '暗号化PDFはパスワード入力に未対応のため未検査です。';
export const PDF_DECODE_MESSAGE =
  'PDFをデコードできなかったため未検査です。ファイルが破損している可能性があります。';

export const pageDecodeMessage = (page: number) =>
  `PDFの${page}ページ目を解析できなかったため文書全体は未検査です。`;

export function textLayerMissingMessage(pages: readonly number[]): string {
  const tail = '抽出可能なテキスト層がありません。OCRが必要なため文書全体は未検査です。';
  return pages.length === 0 ? tail : `PDFの${pages.join(', ')}ページ目に${tail}`;
}

export class RichFileParseError extends Error {
  override readonly name = 'RichFileParseError';
  constructor(
    readonly code: RichFileParseErrorCode,
    message: string,
  ) {
    super(message);
  }
}
