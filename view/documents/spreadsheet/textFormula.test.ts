import { describe, expect, it } from 'vitest';
import { evaluateTextFormula, type FormulaValue } from './textFormula';

// A1 "品名", B1 3, C1 TRUE, D1 1234.5, everything else empty.
const cells: Record<string, FormulaValue> = {
  '0,0': { kind: 'text', text: '品名' },
  '0,1': { kind: 'number', value: 3 },
  '0,2': { kind: 'boolean', value: true },
  '0,3': { kind: 'number', value: 1234.5 },
};
const lookup = (r: number, c: number): FormulaValue =>
  cells[`${r},${c}`] ?? { kind: 'text', text: '' };

describe('the text of a text-joining formula', () => {
  it.each([
    ['"合計"&"値"', '合計値'],
    ['=A1&"（税込）"', '品名（税込）'],
    ['CONCATENATE("第",B1,"期")', '第3期'],
    ['CONCAT($A$1,"-",C1)', '品名-TRUE'],
    ['("a"&("b"&D1))&Z9', 'ab1234.5'],
    ['"say ""hi"""', 'say "hi"'],
    ['"x"&0.1+0.2', null],
    ['A1', '品名'],
  ])('%s reads %s', (formula, text) => {
    expect(evaluateTextFormula(formula, lookup)).toBe(text);
  });

  it.each([
    ['1+1'],
    ['B1'],
    ['B1-2'],
    ['IF(B1>2,"a","b")'],
    ['Sheet2!A1&"x"'],
    ['A1:B2&"x"'],
    ['"open'],
  ])('leaves %s to the value the file records', (formula) => {
    expect(evaluateTextFormula(formula, lookup)).toBeNull();
  });
});
