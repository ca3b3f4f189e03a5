// A failure while drawing one tab stays in that tab: it shows what went wrong
// and a way back to its input, and the other tabs, the tab bar and what the
// workspace keeps are untouched. Only a failure outside every tab reaches the
// window's error page.

import { Component, type ErrorInfo, type ReactNode } from 'react';

export const TAB_FAILED_TITLE = 'この比較タブを表示できませんでした';
export const TAB_FAILED_NOTE = 'ほかのタブと保存済みの内容には影響していません。';

interface Props {
  readonly children: ReactNode;
  /** Back to the tab's input; the tab is drawn again from there. */
  readonly onBack: () => void;
}

interface State {
  readonly error: unknown;
}

export class TabErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error('unknown') };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('kelvorin: a tab failed to draw', error, info.componentStack);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (error === null) return this.props.children;
    const message = error instanceof Error ? error.message : String(error);
    return (
      <div className="tab-failure" role="alert">
        <h2>{TAB_FAILED_TITLE}</h2>
        <p>{message || '原因を特定できませんでした。'}</p>
        <p>{TAB_FAILED_NOTE}</p>
        <button
          type="button"
          className="primary-button"
          onClick={() => {
            this.props.onBack();
            this.setState({ error: null });
          }}
        >
          入力へ戻る
        </button>
      </div>
    );
  }
}
