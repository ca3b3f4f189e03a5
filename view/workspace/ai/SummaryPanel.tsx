// The summary of a text pair's diff, made on request by the chosen backend.
// A new request cancels the running one; a settings change (here or in
// another window) cancels it and clears the panel.

import { useEffect, useRef, useState } from 'react';
import type { TextDiffResult } from '../../text/textDiffTypes';
import { requestSettings } from '../settings/settingsRoute';
import { isConfigured, needsCloudConsent, panelBackend, AI_CONFIG_CHANGED_EVENT } from './aiConfig';
import { isAbort, summarize, type AiDependencies, type SummaryResult } from './aiBackends';
import { summaryPrompt } from './aiPrompt';
import { useAiConfig, windowAiConfig, windowAiDependencies } from './aiWindow';
import { ConsentDialog } from './ConsentDialog';
import {
  SUMMARY_DONE,
  SUMMARY_FAILED,
  SUMMARY_NOTE,
  SUMMARY_RUNNING,
  SUMMARY_TITLE,
  UNAVAILABLE_TEXT,
  summaryHint,
  tokenLine,
  type SummaryUnavailable,
} from './summaryTexts';
import './ai.css';

type PanelState =
  | { readonly phase: 'idle' }
  | { readonly phase: 'running' }
  | { readonly phase: 'done'; readonly result: SummaryResult }
  | { readonly phase: 'failed'; readonly message: string };

export interface SummaryPanelProps {
  /** The finished text diff, or why there is nothing to summarise. */
  readonly source:
    | {
        readonly result: TextDiffResult;
        readonly leftName: string;
        readonly rightName: string;
      }
    | { readonly unavailable: SummaryUnavailable };
  readonly dependencies?: AiDependencies;
}

export function SummaryPanel({ source, dependencies = windowAiDependencies }: SummaryPanelProps) {
  const config = useAiConfig();
  // The state belongs to the result it was made for; another comparison starts idle.
  const [held, setHeld] = useState<{ readonly for: unknown; readonly state: PanelState }>({
    for: null,
    state: { phase: 'idle' },
  });
  const [asking, setAsking] = useState(false);
  const running = useRef<AbortController | null>(null);
  const backend = panelBackend(config);
  const configured = isConfigured(config, backend);

  const cancel = () => {
    running.current?.abort();
    running.current = null;
  };

  useEffect(() => {
    const clear = () => {
      cancel();
      setAsking(false);
      setHeld({ for: null, state: { phase: 'idle' } });
    };
    window.addEventListener(AI_CONFIG_CHANGED_EVENT, clear);
    window.addEventListener('storage', clear);
    return () => {
      window.removeEventListener(AI_CONFIG_CHANGED_EVENT, clear);
      window.removeEventListener('storage', clear);
      cancel();
    };
  }, []);

  // Another comparison is another summary.
  const result = 'result' in source ? source.result : null;
  useEffect(() => () => cancel(), [result]);
  const state: PanelState = held.for === result ? held.state : { phase: 'idle' };
  const setState = (next: PanelState) => setHeld({ for: result, state: next });

  if ('unavailable' in source) {
    return (
      <section className="ai-summary" aria-label={SUMMARY_TITLE}>
        <p className="settings-hint">{UNAVAILABLE_TEXT[source.unavailable]}</p>
      </section>
    );
  }

  const run = async () => {
    cancel();
    const controller = new AbortController();
    running.current = controller;
    setState({ phase: 'running' });
    try {
      const prompt = summaryPrompt(source.result, source.leftName, source.rightName);
      const summary = await summarize(prompt, windowAiConfig().getSnapshot(), dependencies, {
        backend,
        signal: controller.signal,
      });
      if (controller.signal.aborted) return;
      setState({ phase: 'done', result: summary });
    } catch (error) {
      if (isAbort(error) || controller.signal.aborted) return;
      const message =
        error instanceof Error && error.message !== '' ? error.message : '不明なエラー';
      setState({ phase: 'failed', message });
    } finally {
      if (running.current === controller) running.current = null;
    }
  };

  const generate = () => {
    if (backend === 'anthropic' && needsCloudConsent(windowAiConfig().getSnapshot())) {
      setAsking(true);
      return;
    }
    void run();
  };

  const answer = (send: boolean) => {
    setAsking(false);
    if (!send) return;
    windowAiConfig().giveCloudConsent();
    // Giving consent is a settings change, which clears the panel; the run starts after it.
    queueMicrotask(() => void run());
  };

  const label =
    state.phase === 'running' ? '生成中…' : state.phase === 'done' ? '再生成' : '要約を生成';
  return (
    <section className="ai-summary" aria-labelledby="ai-summary-title">
      <div className="ai-summary-head">
        <h3 id="ai-summary-title">{SUMMARY_TITLE}</h3>
        <button type="button" className="link-button" onClick={() => requestSettings('ai')}>
          設定
        </button>
      </div>
      <p className="settings-hint">{summaryHint(backend, configured)}</p>
      <button
        type="button"
        className="primary-button"
        disabled={!configured || state.phase === 'running'}
        onClick={generate}
      >
        {label}
      </button>
      <p className="visually-hidden" role="status" aria-live="polite">
        {state.phase === 'running' ? SUMMARY_RUNNING : state.phase === 'done' ? SUMMARY_DONE : ''}
      </p>
      {state.phase === 'done' && (
        <div className="ai-summary-result">
          <div className="ai-summary-text">{state.result.summary}</div>
          <p className="settings-hint">{SUMMARY_NOTE}</p>
          <p className="settings-hint ai-summary-tokens">
            {tokenLine(state.result.inputTokens, state.result.outputTokens)}
          </p>
        </div>
      )}
      {state.phase === 'failed' && (
        <div className="ai-summary-error" role="alert">
          <strong>{SUMMARY_FAILED}</strong>
          <p>{state.message}</p>
        </div>
      )}
      {asking && <ConsentDialog onAnswer={answer} />}
    </section>
  );
}
