// The header's network monitor: what this window sent, and where it may send.

import { Check } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { requestSettings } from '../settings/settingsRoute';
import { useUpdateHost } from './useUpdateHost';
import { useNetworkLog } from '../ai/aiWindow';
import { entryLine, monitorLabel, monitorStatement, recentEntries } from '../ai/networkMonitor';

export function NetworkMonitor() {
  const entries = useNetworkLog();
  const updateHost = useUpdateHost();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);
  const label = monitorLabel(entries);
  const recent = recentEntries(entries);
  return (
    <div className="network-monitor" ref={box}>
      <button
        type="button"
        className="ghost-button network-monitor-button"
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen((v) => !v)}
      >
        {entries.length === 0 && <Check size={14} aria-hidden="true" />}
        {label}
      </button>
      {open && (
        <div className="network-monitor-popover" role="dialog" aria-label="通信モニター">
          <h4>このページが行った通信</h4>
          {recent.length === 0 ? (
            <p className="settings-hint">なし</p>
          ) : (
            <ul className="network-monitor-list">
              {recent.map((e) => (
                <li key={e.id}>{entryLine(e)}</li>
              ))}
            </ul>
          )}
          <h4>許可されている宛先</h4>
          <ul className="network-monitor-list">
            <li>api.anthropic.com · AI 要約 · 自分の API キー</li>
            <li>localhost:11434 · AI 要約 · Ollama（端末内）</li>
            {updateHost !== null && <li>{updateHost} · 更新確認 · 起動時</li>}
          </ul>
          <p className="network-monitor-statement">{monitorStatement(entries)}</p>
          <button
            type="button"
            className="link-button"
            onClick={() => {
              setOpen(false);
              requestSettings('network');
            }}
          >
            送信前の確認を設定
          </button>
        </div>
      )}
    </div>
  );
}
