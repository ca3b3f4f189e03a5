import { describe, expect, it } from 'vitest';
import { formatJapaneseDate } from './japaneseDateFormat';

// Serial dates: 2024-03-05 18:00, 2019-05-01 06:00, 1989-01-07, 1989-01-08,
// 2019-04-30, 1912-07-29, 1912-07-30, 1926-12-25.
const DATES = [45356.75, 43586.25, 32515, 32516, 43585, 4594, 4595, 9856];

// What LibreOffice shows for these format codes and dates (a workbook of them
// converted with `soffice --headless --convert-to csv`).
const LIBREOFFICE: [string, string][] = [
  ['[$-411]ddd', '火,水,土,日,火,月,火,土'],
  ['[$-411]dddd', '火曜日,水曜日,土曜日,日曜日,火曜日,月曜日,火曜日,土曜日'],
  ['[$-411]aaa', '火,水,土,日,火,月,火,土'],
  ['[$-411]aaaa', '火曜日,水曜日,土曜日,日曜日,火曜日,月曜日,火曜日,土曜日'],
  ['[$-411]mmm', '3月,5月,1月,1月,4月,7月,7月,12月'],
  ['[$-411]mmmm', '三月,五月,一月,一月,四月,七月,七月,十二月'],
  ['[$-411]mmmmm', '三,五,一,一,四,七,七,十'],
  ['[$-411]ggg', '令和,令和,昭和,平成,平成,明治,大正,昭和'],
  ['[$-411]gg', '令,令,昭,平,平,明,大,昭'],
  ['[$-411]g', 'R,R,S,H,H,M,T,S'],
  ['[$-411]e', '6,1,64,1,31,45,1,1'],
  ['[$-411]ee', '06,01,64,01,31,45,01,01'],
  [
    '[$-1030411]ggge\\年m\\月d\\日',
    '令和6年3月5日,令和1年5月1日,昭和64年1月7日,平成1年1月8日,平成31年4月30日,明治45年7月29日,大正1年7月30日,昭和1年12月25日',
  ],
  [
    '[$-411]gggyy\\年m\\月d"日 "dddd',
    '令和24年3月5日 火曜日,令和19年5月1日 水曜日,昭和89年1月7日 土曜日,平成89年1月8日 日曜日,平成19年4月30日 火曜日,明治12年7月29日 月曜日,大正12年7月30日 火曜日,昭和26年12月25日 土曜日',
  ],
  [
    '[$-411]yyyy/mm/dd\\(ddd\\)',
    '2024/03/05(火),2019/05/01(水),1989/01/07(土),1989/01/08(日),2019/04/30(火),1912/07/29(月),1912/07/30(火),1926/12/25(土)',
  ],
  [
    '[$-411]AM/PM\\ h:mm',
    '午後 6:00,午前 6:00,午前 12:00,午前 12:00,午前 12:00,午前 12:00,午前 12:00,午前 12:00',
  ],
  [
    '[$-411]h:mm:ss am/pm',
    '6:00:00 午後,6:00:00 午前,12:00:00 午前,12:00:00 午前,12:00:00 午前,12:00:00 午前,12:00:00 午前,12:00:00 午前',
  ],
  [
    '[$-411]ddd, mmm d',
    '火, 3月 5,水, 5月 1,土, 1月 7,日, 1月 8,火, 4月 30,月, 7月 29,火, 7月 30,土, 12月 25',
  ],
];

describe('a date format marked for the Japanese locale', () => {
  it.each(LIBREOFFICE)('shows %s as LibreOffice does', (format, shown) => {
    expect(DATES.map((d) => formatJapaneseDate(format, d, false)).join(',')).toBe(shown);
  });

  it('reads the BCP 47 form of the locale as Japanese too', () => {
    expect(formatJapaneseDate('[$-ja-JP]yyyy/m/d(aaa)', 45356, false)).toBe('2024/3/5(火)');
    expect(formatJapaneseDate('[$-ja-JP-x-gannen]ggge', 45356, false)).toBe('令和6');
  });

  it('counts from 1904 when the workbook does', () => {
    expect(formatJapaneseDate('[$-411]ggge/m/d', 45356 - 1462, true)).toBe('令和6/3/5');
  });

  it.each([
    // No name the locale changes: the library's text stands.
    ['[$-411]yyyy/mm/dd'],
    ['[$-411]#,##0'],
    ['[$-411]General'],
    // Another locale, several sections, elapsed time: left to the library.
    ['[$-409]ddd'],
    ['ddd'],
    ['[$-411]ddd;@'],
    ['[$-411][h]:mm aaa'],
    ['[DBNum1][$-411]ggge"年"'],
  ])('leaves %s to the library', (format) => {
    expect(formatJapaneseDate(format, 45356, false)).toBeNull();
  });
});
