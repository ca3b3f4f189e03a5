// Cell names as a spreadsheet shows them: columns in bijective base 26
// (0 → A, 25 → Z, 26 → AA, 701 → ZZ, 702 → AAA), rows numbered from 1.

import { groupDigits } from '../../contract/numberText';

export function columnName(index: number): string {
  let name = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) {
    name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  }
  return name;
}

export function cellName(row: number, column: number): string {
  return `${columnName(column)}${row + 1}`;
}

/** Numbers as the messages write them: with thousands separators. */
export const formatCount = groupDigits;
