import { describe, expect, it } from 'vitest';
import { evaluateTextFormula, type FormulaValue } from './textFormula';

// A1 "品名", B1 3, C1 TRUE, D1 1234.5, E1 "  a   b ", F1 45000 (2023/03/15),
// on the sheet "Other sheet" A1 "別"; everything else empty.
const cells: Record<string, FormulaValue> = {
  ',0,0': { kind: 'text', text: '品名' },
  ',0,1': { kind: 'number', value: 3 },
  ',0,2': { kind: 'boolean', value: true },
  ',0,3': { kind: 'number', value: 1234.5 },
  ',0,4': { kind: 'text', text: '  a   b ' },
  ',0,5': { kind: 'number', value: 45000 },
  'Other sheet,0,0': { kind: 'text', text: '別' },
};
const lookup = (r: number, c: number, sheet: string | null): FormulaValue | null => {
  if (sheet !== null && sheet !== 'Other sheet') return null;
  return cells[`${sheet ?? ''},${r},${c}`] ?? { kind: 'empty' };
};

describe('the text of a text formula', () => {
  it.each([
    ['"合計"&"値"', '合計値'],
    ['=A1&"（税込）"', '品名（税込）'],
    ['CONCATENATE("第",B1,"期")', '第3期'],
    // Truth values join as LibreOffice keeps them, as 1 and 0.
    ['CONCATENATE($A$1,"-",C1,(B1>5))', '品名-10'],
    ['("a"&("b"&D1))&Z9', 'ab1234.5'],
    ['"say ""hi"""', 'say "hi"'],
    ['"x"&0.1+0.2', 'x0.3'],
    ['"x"&1/3', 'x0.333333333333333'],
    ['"x"&1.5E-7&"/"&-2^2&"/"&2-3*4', 'x0.00000015/4/-10'],
    ['"x"&1234567890123456', 'x1234567890123456'],
    ['A1', '品名'],
    ['IF(B1>2,"大","小")', '大'],
    ['IF(B1>=3,IF(Z1="","空",Z1),1/0)', '空'],
    ['IF(C1,"真")', '真'],
    ['IF(A1="品名","eq","ne")&IF("abc"="ABC","=","≠")', 'eq='],
    ['IF("b">"A","gt","le")', 'gt'],
    ["'Other sheet'!A1&Other!A1", null],
    ['\'Other sheet\'!$A$1&"!"', '別!'],
    ['TEXT(B1,"000")&TEXT(D1,"#,##0")&TEXT(D1,"0.00")', '0031,2351234.50'],
    ['TEXT(1.005,"0.00")&TEXT(-2.5,"0")&TEXT(-0.001,"0.00")', '1.01-30.00'],
    ['TEXT(1234567.891,"#,##0.00")', '1,234,567.89'],
    ['TEXT(F1,"yyyy/mm/dd")&TEXT(F1+0.75,"yyyy-mm-dd")', '2023/03/152023-03-15'],
    ['UPPER("abc")&LOWER("ÀBC")&LOWER("ＡＢＣ")', 'ABCàbcａｂｃ'],
    [
      'LEFT(A1)&LEFT("abc",2)&RIGHT("日本語テキスト",3)&MID("日本語テキスト",2,3)',
      '品abキスト本語テ',
    ],
    ['LEFT(D1,3)&MID("abc",5,2)&RIGHT("abc",10)&LEFT("abc",0)', '123abc'],
    ['LEN(E1)&"文字"', '8文字'],
    ['"["&TRIM(E1)&"]"&TRIM("　x　")', '[a b]　x　'],
  ])('%s reads %s', (formula, text) => {
    expect(evaluateTextFormula(formula, lookup)).toBe(text);
  });

  it('counts dates from 1904 in a workbook that does', () => {
    expect(evaluateTextFormula('TEXT(0,"yyyy/mm/dd")', lookup, { date1904: true })).toBe(
      '1904/01/01',
    );
  });

  it.each([
    ['1+1'],
    ['B1'],
    ['B1-2'],
    ['B1>2'],
    ['IF(B1>2,1,"b")'],
    ['IF(A1,"a","b")'],
    ['A1:B2&"x"'],
    ['Missing!A1&"x"'],
    ['"open'],
    ['#REF!&"x"'],
    ['"x"&1/0'],
    ['"x"&A1*2'],
    ['"x"&1E+20'],
    ['"x"&1E-11'],
    ['"x"&999999999999999.9'],
    // LibreOffice writes ẞ; Σ's lower case depends on the letters around it.
    ['UPPER("ß")'],
    ['LOWER("ΑΣ")'],
    ['LEN("𠮷")&""'],
    ['LEFT("abc",-1)'],
    ['MID("abc",0,1)'],
    ['CONCAT("a","b")'],
    ['TEXT(B1,"0.0%")'],
    ['TEXT(B1,"yyyy/mm/dd")'],
    ['TEXT(A1,"0")'],
    ['IF("い">"あ","a","b")'],
    ['IF("ａ"="a","a","b")'],
    ['IF(A1>1,"a","b")'],
    ['IF(B1,"a")('],
    ['"a"&'],
  ])('leaves %s to the value the file records', (formula) => {
    expect(evaluateTextFormula(formula, lookup)).toBeNull();
  });

  it('refuses formulas too long or too deeply nested to work out', () => {
    expect(evaluateTextFormula(`"${'a'.repeat(9000)}"`, lookup)).toBeNull();
    expect(evaluateTextFormula(`${'('.repeat(200)}"a"${')'.repeat(200)}`, lookup)).toBeNull();
    expect(evaluateTextFormula(`${'('.repeat(5)}"a"${')'.repeat(5)}`, lookup)).toBe('a');
  });
});
