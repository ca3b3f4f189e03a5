// A failure while drawing one tab stays in that tab: it shows what went wrong
// and a way back to its input, and the other tabs, the tab bar and what the
// workspace keeps are untouched. Only a failure outside every tab reaches the
// window's error page.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { announce } from '../announcer';

export const TAB_FAILED_TITLE = 'この比較タブを表示できませんでした';
export const TAB_FAILED_NOTE = 'ほかのタブと保存済みの内容には影響していません。';

const failureMessage = (error: unknown) =>
  (error instanceof Error ? error.message : String(error)) || '原因を特定できませんでした。';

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
    // Said once in the window's live region; the failure shown below has no live role of its own.
    announce(`${TAB_FAILED_TITLE}: ${failureMessage(error)}`);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (error === null) return this.props.children;
    return (
      <div className="tab-failure">
        <h2>{TAB_FAILED_TITLE}</h2>
        <p>{failureMessage(error)}</p>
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
