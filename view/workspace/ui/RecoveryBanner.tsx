// The intake's part in recent comparisons: the banner of a comparison
// waiting for its files, and chips that reopen the latest ones.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import { formatBytes } from '../../contract/numberText';
import type { ComparisonWorkspace, Side, SourceMetadata } from '../model/comparisonWorkspace';
import { useController } from './workspaceContext';
import './libraryDrawer.css';

export function modifiedText(meta: SourceMetadata): string {
  return meta.modifiedAt ? new Date(meta.modifiedAt).toLocaleString('ja-JP') : '更新日時不明';
}

export function RecoveryBanner({
  workspace,
  onPick,
}: {
  workspace: ComparisonWorkspace;
  onPick: (side: Side) => void;
}) {
  const recovery = workspace.pendingRecovery;
  const buttons = useRef<Partial<Record<Side, HTMLButtonElement | null>>>({});
  const leftDone = recovery?.left.recovered ?? false;
  const rightDone = recovery?.right.recovered ?? false;
  // After one side is back, the other's button takes a focus that was lost.
  useEffect(() => {
    if (leftDone === rightDone) return;
    const active = document.activeElement;
    if (active && active !== document.body) return;
    buttons.current[leftDone ? 'right' : 'left']?.focus();
  }, [leftDone, rightDone]);
  if (!recovery) return null;
  return (
    <section className="recovery-banner" role="region" aria-label="ファイルを選び直してください">
      <h2>ファイルを選び直してください</h2>
      <p>
        「最近使った比較」にはファイル本文やファイルパスを保存していません。保存したファイル名・サイズ・更新日時・選択方法と照合してから読み込みます。
      </p>
      <ul>
        {(['left', 'right'] as const).map((side) => {
          const { expected, recovered } = recovery[side];
          return (
            <li key={side}>
              <span className="recovery-side">{side === 'left' ? '左' : '右'}</span>
              <span className="recovery-name">{expected.name}</span>
              <span className="side-panel-hint">
                {formatBytes(expected.sizeBytes)} · {modifiedText(expected)}
              </span>
              {recovered ? (
                <span className="recovery-done">選択済み</span>
              ) : (
                <button
                  type="button"
                  ref={(b) => {
                    buttons.current[side] = b;
                  }}
                  className="ghost-button"
                  // Native picking belongs to the desktop program's own dialog, which this view cannot open.
                  disabled={expected.picker === 'native'}
                  onClick={() => onPick(side)}
                >
                  {expected.picker === 'native' ? 'デスクトップ版で選び直す' : '選び直す'}
                </button>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

/** Up to three recent comparisons on the intake, reopened by a click. */
export function RecentChips() {
  const { memory } = useController();
  const snapshot = useSyncExternalStore(memory.subscribe, memory.getSnapshot, memory.getSnapshot);
  const records = snapshot.recents.records.slice(0, 3);
  if (records.length === 0) return null;
  return (
    <span className="recent-chips">
      {records.map((r) => {
        const label = `${r.left.name} と ${r.right.name}`;
        return (
          <button
            key={r.id}
            type="button"
            className="recent-chip"
            title={`${label}（ファイルを選び直して開きます）`}
            onClick={() => memory.openRecent(r.id)}
          >
            <span className="recent-chip-tag">最近</span>
            {label}
          </button>
        );
      })}
    </span>
  );
}
