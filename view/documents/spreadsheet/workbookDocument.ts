// The workbook document: the compact, versioned JSON text that stands for a
// workbook everywhere after it was read. It is written deterministically
// (keys in a fixed order, no whitespace), so that the same workbook always
// gives the same text and two equal documents compare as equal texts.

export interface MergeRange {
  readonly r: number;
  readonly c: number;
  readonly rs: number;
  readonly cs: number;
}

export interface SheetData {
  readonly name: string;
  readonly rows: readonly (readonly string[])[];
  /** Column widths in pixels (null when unknown); absent when the workbook records none. */
  readonly cols?: readonly (number | null)[];
  readonly rowHeights?: readonly (number | null)[];
  readonly merges?: readonly MergeRange[];
}

export interface WorkbookDocument {
  readonly v: 1 | 2;
  readonly sheets: readonly SheetData[];
}

/** The document text, keys in the order v, sheets; name, rows, cols, rowHeights, merges. */
export function writeWorkbookDocument(sheets: readonly SheetData[]): string {
  const ordered = sheets.map((sheet) => {
    const out: Record<string, unknown> = { name: sheet.name, rows: sheet.rows };
    if (sheet.cols !== undefined) out.cols = sheet.cols;
    if (sheet.rowHeights !== undefined) out.rowHeights = sheet.rowHeights;
    if (sheet.merges !== undefined) {
      out.merges = sheet.merges.map(({ r, c, rs, cs }) => ({ r, c, rs, cs }));
    }
    return out;
  });
  return JSON.stringify({ v: 2, sheets: ordered });
}

const isNumberOrNullList = (value: unknown): boolean =>
  Array.isArray(value) && value.every((x) => x === null || typeof x === 'number');

function isSheet(value: unknown): value is SheetData {
  if (typeof value !== 'object' || value === null) return false;
  const sheet = value as Record<string, unknown>;
  if (typeof sheet.name !== 'string' || !Array.isArray(sheet.rows)) return false;
  for (const row of sheet.rows) {
    if (!Array.isArray(row)) return false;
    for (const cell of row) if (typeof cell !== 'string') return false;
  }
  if (sheet.cols !== undefined && !isNumberOrNullList(sheet.cols)) return false;
  if (sheet.rowHeights !== undefined && !isNumberOrNullList(sheet.rowHeights)) return false;
  if (sheet.merges !== undefined) {
    if (!Array.isArray(sheet.merges)) return false;
    for (const m of sheet.merges) {
      if (typeof m !== 'object' || m === null) return false;
      const { r, c, rs, cs } = m as Record<string, unknown>;
      if ([r, c, rs, cs].some((n) => typeof n !== 'number')) return false;
    }
  }
  return true;
}

/** Reads a document of version 1 or 2; null when the text is not one. */
export function readWorkbookDocument(content: string): WorkbookDocument | null {
  if (!content.startsWith('{"v":1,"sheets":') && !content.startsWith('{"v":2,"sheets":')) {
    return null;
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const { v, sheets } = parsed as Record<string, unknown>;
  if ((v !== 1 && v !== 2) || !Array.isArray(sheets) || !sheets.every(isSheet)) return null;
  return { v, sheets };
}

/** True when the text looks like a workbook document (its leading bytes). */
export function isWorkbookDocumentText(content: string): boolean {
  return content.startsWith('{"v":1,"sheets":') || content.startsWith('{"v":2,"sheets":');
}
