// The report's own style sheet: light colours, the system font stack with
// Japanese fonts, 13 px text, row colours kept when printed, A4 landscape.

export const REPORT_STYLES = `
.kvr-report {
  --kv-syntax-foreground: #24292f;
  --kv-syntax-token-keyword: #cf222e;
  --kv-syntax-token-constant: #0550ae;
  --kv-syntax-token-string: #0a3069;
  --kv-syntax-token-string-expression: #0a3069;
  --kv-syntax-token-comment: #6e7781;
  --kv-syntax-token-function: #8250df;
  --kv-syntax-token-parameter: #953800;
  --kv-syntax-token-punctuation: #24292f;
  --kv-syntax-token-link: #0969da;
  --kv-syntax-token-inserted: #116329;
  --kv-syntax-token-deleted: #82071e;
  --kv-syntax-token-changed: #953800;
  color: #1f2328;
  background: #ffffff;
  font-family: system-ui, -apple-system, "Segoe UI", "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Noto Sans CJK JP", "Noto Sans JP", "Yu Gothic", Meiryo, sans-serif;
  font-size: 13px;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
.kvr-header { margin-bottom: 12px; }
.kvr-title { margin: 0 0 4px; font-size: 18px; }
.kvr-time, .kvr-files, .kvr-stats { margin: 2px 0; color: #57606a; }
.kvr-files { color: #1f2328; }
.kvr-tag { display: inline-block; margin: 0 4px 0 12px; padding: 0 6px; border-radius: 4px; background: #eaeef2; font-size: 11px; }
.kvr-tag:first-child { margin-left: 0; }
.kvr-stats span { margin-right: 14px; }
.kvr-message { padding: 16px; border: 1px solid #d0d7de; border-radius: 6px; }
.kvr-table { width: 100%; border-collapse: collapse; table-layout: fixed; font-family: ui-monospace, "SFMono-Regular", "Noto Sans Mono CJK JP", Menlo, Consolas, monospace; font-size: 12px; }
.kvr-col-num { width: 48px; }
.kvr-table td { padding: 1px 6px; vertical-align: top; border-bottom: 1px solid #f0f2f4; }
.kvr-num { color: #6e7781; text-align: right; user-select: none; }
.kvr-code { white-space: pre-wrap; word-break: break-all; }
.kvr-marker { display: inline-block; width: 1.2em; color: #6e7781; user-select: none; }
.kvr-row--added td { background: #e6ffec; }
.kvr-row--removed td { background: #ffebe9; }
.kvr-row--modified td { background: #fff8c5; }
.kvr-table td.kvr-moved { background: #ddf4ff; box-shadow: inset 3px 0 0 #0969da; }
.kvr-moves { margin: 0 0 12px; }
.kvr-moves-title { margin: 0 0 4px; font-size: 14px; }
.kvr-moves ul { margin: 0; padding-left: 20px; }
.kvr-empty { background: repeating-linear-gradient(135deg, #f6f8fa, #f6f8fa 4px, #eef1f4 4px, #eef1f4 8px) !important; }
.kvr-skip td { text-align: center; color: #57606a; background: #f6f8fa; font-family: system-ui, sans-serif; }
.kv-inline { color: inherit; border-radius: 2px; }
.kv-inline--removed { background: #ffcecb; }
.kv-inline--added { background: #abf2bc; }
.kv-ws { color: #8c959f; }
.kvr-footer { margin-top: 14px; color: #57606a; font-size: 12px; }
@media print {
  @page { size: A4 landscape; margin: 10mm; }
}
`;
