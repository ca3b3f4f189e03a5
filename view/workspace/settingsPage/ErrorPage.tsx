// An error that escapes every view replaces the window's content by this
// page, which shows the stack and copies a report for the issue tracker.

import { Component, useEffect, useState, type ErrorInfo, type ReactNode } from 'react';
import { buildSettings } from '../settings/buildSettings';
import { errorReport, errorStack } from '../settings/errorReport';
import { openExternal } from '../settings/externalLinks';
import './settings.css';

function ErrorPage({ error, componentStack }: { error: unknown; componentStack: string | null }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = async () => {
    const text = errorReport({
      error,
      componentStack,
      userAgent: navigator.userAgent,
      url: location.href,
      time: new Date(),
    });
    await navigator.clipboard.writeText(text);
    setCopied(true);
  };
  return (
    <div className="error-page" role="alert">
      <h1>An unexpected error occurred.</h1>
      <pre className="error-page-stack">{errorStack(error)}</pre>
      <p className="settings-hint">
        このエラーの詳細はブラウザのコンソールに出力されています（外部に送信されません）。
      </p>
      <p className="settings-hint">
        不具合の報告には「詳細をコピー」で写した内容を貼り付けてください。
      </p>
      <div className="settings-actions">
        <button type="button" className="primary-button" onClick={() => location.reload()}>
          Reload Page
        </button>
        <button type="button" className="ghost-button" onClick={() => void copy()}>
          {copied ? 'コピーしました' : '詳細をコピー'}
        </button>
        {buildSettings.issueTracker !== null && (
          <button
            type="button"
            className="ghost-button"
            onClick={() => void openExternal(buildSettings.issueTracker!)}
          >
            不具合を報告する
          </button>
        )}
      </div>
    </div>
  );
}

interface BoundaryState {
  readonly error: unknown;
  readonly componentStack: string | null;
  readonly failed: boolean;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { error: null, componentStack: null, failed: false };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('kelvorin: unexpected error', error, info.componentStack);
    this.setState({ componentStack: info.componentStack ?? null });
  }

  override render(): ReactNode {
    if (this.state.failed) {
      return <ErrorPage error={this.state.error} componentStack={this.state.componentStack} />;
    }
    return this.props.children;
  }
}
