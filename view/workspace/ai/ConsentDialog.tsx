// Asked before a diff goes to Anthropic: what is sent, where, and what is not.

import { useEffect, useRef } from 'react';

export function ConsentDialog(props: { readonly onAnswer: (send: boolean) => void }) {
  const sendButton = useRef<HTMLButtonElement>(null);
  useEffect(() => sendButton.current?.focus(), []);
  return (
    <div className="ai-consent-backdrop">
      <div
        className="ai-consent"
        role="dialog"
        aria-modal="true"
        aria-labelledby="ai-consent-title"
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            props.onAnswer(false);
          }
        }}
      >
        <h2 id="ai-consent-title">差分を Anthropic へ送信します</h2>
        <p>要約を作るため、次の内容をこの端末の外へ送信します。</p>
        <dl>
          <dt>送信する内容</dt>
          <dd>差分テキスト（先頭 50,000 文字まで）とファイル名</dd>
          <dt>送信先</dt>
          <dd>Anthropic API（あなたの API キーで直接送信）</dd>
          <dt>送信しないもの</dt>
          <dd>ファイル全体、コメント、ほかの比較</dd>
        </dl>
        <p className="settings-hint">
          送信の記録は画面上部の通信モニターで確認できます。毎回確認するかどうかは設定で変更できます。
        </p>
        <div className="settings-actions">
          <button type="button" className="ghost-button" onClick={() => props.onAnswer(false)}>
            送信しない
          </button>
          <button
            ref={sendButton}
            type="button"
            className="primary-button"
            onClick={() => props.onAnswer(true)}
          >
            送信して要約
          </button>
        </div>
      </div>
    </div>
  );
}
