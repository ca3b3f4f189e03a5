// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { diffTextPlain } from '../../text/plainDiff';
import type { AiDependencies, HttpOutcome } from './aiBackends';
import { AI_CONFIG_CHANGED_EVENT } from './aiConfig';
import { SummaryPanel } from './SummaryPanel';

afterEach(cleanup);

function pendingOllama() {
  let answer: (o: HttpOutcome) => void = () => undefined;
  const deps: AiDependencies = {
    transport: {
      anthropicAddress: async () => 'https://api.anthropic.com/v1/messages',
      anthropic: vi.fn(),
      ollama: () => new Promise((resolve) => (answer = resolve)),
      cancel: vi.fn(),
    },
    record: vi.fn(),
    newRequestId: () => 'r1',
  };
  return { deps, answer: (o: HttpOutcome) => answer(o) };
}

describe('the summary panel', () => {
  it('generates with Ollama, and a settings change cancels the run and clears the panel', async () => {
    localStorage.setItem('kelvorin.ai.backend', 'ollama');
    localStorage.setItem('kelvorin.ollamaOptIn', '1');
    const { deps, answer } = pendingOllama();
    const result = diffTextPlain('a\n', 'b\n', false);
    render(<SummaryPanel source={{ result, leftName: 'l', rightName: 'r' }} dependencies={deps} />);
    expect(
      screen.getByText('Ollama を使い、この端末の中で要約します。差分は端末から出ません。'),
    ).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: '要約を生成' }));
    await act(async () => undefined);
    expect(screen.getByRole('button', { name: '生成中…' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('status').textContent).toBe('AI 差分要約を生成しています');

    act(() => void window.dispatchEvent(new Event(AI_CONFIG_CHANGED_EVENT)));
    expect(deps.transport.cancel).toHaveBeenCalledWith('r1');
    // The answer of the cancelled run is dropped.
    await act(async () =>
      answer({ ok: true, status: 200, body: '{"message":{"content":"遅い要約"}}' }),
    );
    expect(screen.queryByText('遅い要約')).toBeNull();
    expect(screen.getByRole('button', { name: '要約を生成' })).toBeTruthy();
  });

  it('shows the result with its note and tokens, and says why nothing can be summarised', async () => {
    const { deps, answer } = pendingOllama();
    const result = diffTextPlain('a\n', 'b\n', false);
    const { rerender } = render(
      <SummaryPanel source={{ result, leftName: 'l', rightName: 'r' }} dependencies={deps} />,
    );
    fireEvent.click(screen.getByRole('button', { name: '要約を生成' }));
    await act(async () => undefined);
    await act(async () =>
      answer({
        ok: true,
        status: 200,
        body: '{"message":{"content":"要約です"},"prompt_eval_count":5,"eval_count":2}',
      }),
    );
    expect(screen.getByText('要約です')).toBeTruthy();
    expect(screen.getByText('入力: 5 tok / 出力: 2 tok')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('AI 差分要約の生成が完了しました');
    expect(screen.getByRole('button', { name: '再生成' })).toBeTruthy();
    rerender(<SummaryPanel source={{ unavailable: 'other-kind' }} dependencies={deps} />);
    expect(
      screen.getByText(
        'AI 要約はテキスト・コード・文書の比較で使えます。画像や表計算の比較には対応していません。',
      ),
    ).toBeTruthy();
  });
});
