// The window's notice bar: a strip of its own along the bottom of the window
// where notices appear side by side, newest first. Nothing else lives there,
// so a notice never covers a control or a line of the comparison, and the
// pointer resting on the bar keeps its notices from going.

import { CircleAlert, CircleCheck, Info, LoaderCircle, TriangleAlert, X } from 'lucide-react';
import { useEffect, useSyncExternalStore } from 'react';
import { windowNotices, type NoticeKind, type NoticeStore, type ShownNotice } from '../notices';
import { announceErrorNotices } from './failureAnnouncements';
import './noticeBar.css';

const ICONS: Readonly<Record<NoticeKind, typeof Info>> = {
  success: CircleCheck,
  info: Info,
  warning: TriangleAlert,
  error: CircleAlert,
  loading: LoaderCircle,
};

function NoticeItem({ notice, store }: { notice: ShownNotice; store: NoticeStore }) {
  const Icon = ICONS[notice.kind];
  const full = notice.description ? `${notice.title} — ${notice.description}` : notice.title;
  return (
    <div
      className={`notice notice-${notice.kind}`}
      data-notice={notice.kind}
      // An error is said once in the window's live region; a live role here would say it again.
      role={notice.kind === 'error' ? undefined : 'status'}
      title={full}
    >
      <Icon size={15} aria-hidden className="notice-icon" />
      <span className="notice-text">
        <span className="notice-title">{notice.title}</span>
        {notice.description && <span className="notice-description">{notice.description}</span>}
      </span>
      {notice.action && (
        <button
          type="button"
          className="notice-action"
          onClick={() => {
            notice.action?.onClick();
            store.dismiss(notice.id);
          }}
        >
          {notice.action.label}
        </button>
      )}
      <button
        type="button"
        className="notice-close"
        aria-label={`通知「${notice.title}」を閉じる`}
        onClick={() => store.dismiss(notice.id)}
      >
        <X size={13} aria-hidden />
      </button>
    </div>
  );
}

export function NoticeBar({ store = windowNotices }: { store?: NoticeStore }) {
  const shown = useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot);
  useEffect(() => announceErrorNotices(store), [store]);
  return (
    <footer
      className="notice-bar"
      data-notices=""
      aria-label="通知"
      onMouseEnter={() => store.setPaused(true)}
      onMouseLeave={() => store.setPaused(false)}
    >
      {[...shown].reverse().map((notice) => (
        <NoticeItem key={notice.id} notice={notice} store={store} />
      ))}
    </footer>
  );
}
