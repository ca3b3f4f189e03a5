// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { TabJobEngine } from '../../contract/tabJobOwner';
import { lastAnnouncement } from '../announcer';
import { createNoticeStore, noticesOn, type NoticeTimers } from '../notices';
import { createTestController } from '../testing/testController';
import { jobFailureText, noticeFailureText } from './failureAnnouncements';
import { NoticeBar } from './NoticeBar';
import { useTabJob } from './useTabJob';
import { WorkspaceProvider } from './workspaceContext';

afterEach(cleanup);

// Notices that stay until they are dismissed: the tests decide what is on screen.
const noTimers: NoticeTimers = { set: () => null, clear: () => undefined };

describe('the window hears each failure once', () => {
  it('says an error notice in the live region, once, and the bar holds no alert of its own', async () => {
    const store = createNoticeStore(noTimers);
    const notices = noticesOn(store);
    render(<NoticeBar store={store} />);
    const counts: number[] = [];
    const before = lastAnnouncement().count;
    await act(async () => {
      notices.error('保存できませんでした', { description: '書き込み権限がありません' });
    });
    counts.push(lastAnnouncement().count - before);
    expect(lastAnnouncement().text).toBe('保存できませんでした — 書き込み権限がありません');
    // Other notices coming and going do not say the error again.
    await act(async () => {
      notices.success('a.txt を読み込みました');
      notices.info('お知らせ');
    });
    counts.push(lastAnnouncement().count - before);
    expect(counts).toEqual([1, 1]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('保存できませんでした').closest('[data-notice]')).not.toBeNull();
  });

  it('says a notice replaced in place with other words again, and the same words not', async () => {
    const store = createNoticeStore(noTimers);
    render(<NoticeBar store={store} />);
    const before = lastAnnouncement().count;
    const error = (title: string) =>
      store.show({ id: 'read', kind: 'error', title, durationMs: null });
    await act(async () => {
      error('a.bin を読み込めませんでした');
    });
    await act(async () => {
      error('a.bin を読み込めませんでした');
    });
    expect(lastAnnouncement().count - before).toBe(1);
    await act(async () => {
      error('b.bin を読み込めませんでした');
    });
    expect(lastAnnouncement().count - before).toBe(2);
    expect(lastAnnouncement().text).toBe('b.bin を読み込めませんでした');
  });

  const failing: TabJobEngine<string, null> = {
    kind: 'failing-for-test',
    createWorker: () => {
      throw new Error('no worker in this test');
    },
    empty: null,
    sameRequest: (a, b) => a === b,
    payload: (request) => request,
    readResult: () => null,
    runHere: () => {
      throw new Error('入力を解析できませんでした');
    },
    failedCode: 'TEST_FAILED',
  };

  function Failing({ tabId }: { tabId: string }) {
    const job = useTabJob(failing, tabId, 'request');
    return <p data-tab={tabId}>{job.phase}</p>;
  }

  it('says a failed comparison once however many views show it, when its tab is on screen', async () => {
    const controller = createTestController();
    const first = controller.tabs.getState().activeTabId;
    const second = controller.newTab()!;
    const before = lastAnnouncement().count;
    render(
      <WorkspaceProvider controller={controller}>
        <Failing tabId={first} />
        <Failing tabId={first} />
        <Failing tabId={second} />
        <Failing tabId={second} />
      </WorkspaceProvider>,
    );
    await screen.findAllByText('failed');
    await act(async () => undefined);
    // The tab on screen (the second) is heard; the first waits to be shown.
    expect(lastAnnouncement().count - before).toBe(1);
    expect(lastAnnouncement().text).toBe(jobFailureText({ message: '入力を解析できませんでした' }));
    await act(async () => controller.activateTab(first));
    expect(lastAnnouncement().count - before).toBe(2);
    await act(async () => controller.activateTab(second));
    expect(lastAnnouncement().count - before).toBe(2);
  });

  it('words a failure as the screen does', () => {
    expect(noticeFailureText({ title: 'x.txt を読み込めませんでした' })).toBe(
      'x.txt を読み込めませんでした',
    );
    expect(jobFailureText({ message: '' })).toBe('ブラウザでの比較に失敗しました');
  });
});
