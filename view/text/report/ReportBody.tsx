// The body of the HTML report and the printout: a header with the names and
// counts, the kept rows in four columns with skip rows between them, and a
// footer. Rendered once to static markup, so it holds no state.

import { DiffLineContent } from '../presentation/DiffLineContent';
import { inlineRangesFor } from '../presentation/inlineMarks';
import type { SyntaxLanguage } from '../presentation/languages';
import { tokenizeLine } from '../presentation/syntaxHighlighter';
import { movedBlockLine, movedLineLookup, type MovedLineLookup } from '../movedLines';
import type { DiffRow } from '../textDiffTypes';
import {
  changeCount,
  localMinute,
  reportItems,
  REPORT_TITLE,
  type ReportInput,
} from './reportModel';

export const REPORT_FOOTER = 'ローカルで生成 — ファイル内容はサーバーに送信されていません。';

const NO_HITS: readonly never[] = [];

function Cell(props: {
  input: ReportInput;
  row: DiffRow;
  side: 'left' | 'right';
  language: SyntaxLanguage | null;
  moved: MovedLineLookup;
}) {
  const { row, side, input, language, moved } = props;
  const content = side === 'left' ? row.leftContent : row.rightContent;
  const lineNo = side === 'left' ? row.leftLineNo : row.rightLineNo;
  if (content === null) {
    return (
      <>
        <td className="kvr-num" />
        <td className="kvr-code kvr-empty" />
      </>
    );
  }
  const marked =
    side === 'left'
      ? row.type === 'removed' || row.type === 'modified'
      : row.type === 'added' || row.type === 'modified';
  // A moved line is marked as moved on its side; the other side of its row keeps its own mark.
  const isMoved = marked && moved[side](lineNo) >= 0;
  const marker = isMoved ? '⇅' : marked ? (side === 'left' ? '−' : '+') : ' ';
  return (
    <>
      <td className="kvr-num">{lineNo ?? ''}</td>
      <td className={isMoved ? 'kvr-code kvr-moved' : 'kvr-code'}>
        <span className="kvr-marker">{marker}</span>
        <DiffLineContent
          content={content}
          tokens={language === null ? null : tokenizeLine(language, content)}
          inline={inlineRangesFor(row, side, input.showInlineDiff)}
          hits={NO_HITS}
          showWhitespace={input.showWhitespace}
          markTone={side === 'left' ? 'removed' : 'added'}
        />
      </td>
    </>
  );
}

export function ReportBody(props: { input: ReportInput; language: SyntaxLanguage | null }) {
  const { input, language } = props;
  const { stats, rows } = input;
  const movedBlocks = input.movedBlocks ?? [];
  const moved = movedLineLookup(movedBlocks);
  const name = (n: string) => (n === '' ? '(未選択)' : n);
  let table;
  if (rows.length === 0) {
    table = <p className="kvr-message">比較するファイルがありません。</p>;
  } else if (changeCount(stats) === 0 && rows.every((row) => row.type === 'equal')) {
    table = <p className="kvr-message">差分はありません（完全一致 {stats.total} 行）。</p>;
  } else {
    table = (
      <table className="kvr-table">
        <colgroup>
          <col className="kvr-col-num" />
          <col />
          <col className="kvr-col-num" />
          <col />
        </colgroup>
        <tbody>
          {reportItems(rows).map((item, i) =>
            item.kind === 'skip' ? (
              <tr key={`s${i}`} className="kvr-skip">
                <td colSpan={4}>⋯ 変更なし {item.count} 行を省略 ⋯</td>
              </tr>
            ) : (
              <tr key={item.index} className={`kvr-row kvr-row--${rows[item.index]!.type}`}>
                <Cell
                  input={input}
                  row={rows[item.index]!}
                  side="left"
                  language={language}
                  moved={moved}
                />
                <Cell
                  input={input}
                  row={rows[item.index]!}
                  side="right"
                  language={language}
                  moved={moved}
                />
              </tr>
            ),
          )}
        </tbody>
      </table>
    );
  }
  return (
    <div className="kvr-report">
      <header className="kvr-header">
        <h1 className="kvr-title">{REPORT_TITLE}</h1>
        <p className="kvr-time">{localMinute(input.generatedAt)}</p>
        <p className="kvr-files">
          <span className="kvr-tag">左</span> {name(input.leftName)}
          <span className="kvr-tag">右</span> {name(input.rightName)}
        </p>
        <p className="kvr-stats">
          <span>追加 {stats.added}</span>
          <span>削除 {stats.removed}</span>
          <span>変更 {stats.modified}</span>
          <span>同一 {stats.unchanged}</span>
          {input.movedBlocks !== undefined && <span>移動 {movedBlocks.length}</span>}
          <span>総行数 {stats.total}</span>
          <span>言語 {input.language}</span>
        </p>
      </header>
      {movedBlocks.length > 0 && (
        <section className="kvr-moves">
          <h2 className="kvr-moves-title">移動したブロック</h2>
          <ul>
            {movedBlocks.map((block) => (
              <li key={`${block.leftStart}-${block.rightStart}`}>{movedBlockLine(block)}</li>
            ))}
          </ul>
        </section>
      )}
      {table}
      <footer className="kvr-footer">{REPORT_FOOTER}</footer>
    </div>
  );
}
