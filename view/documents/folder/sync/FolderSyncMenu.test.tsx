// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FolderSyncPlan } from '../../../native/folderSyncSchemas';
import type { FolderSyncTarget } from './folderSyncCommands';
import { FolderSyncDialog } from './FolderSyncDialog';
import { FolderSyncMenu } from './FolderSyncMenu';

afterEach(cleanup);

function target(over: Partial<FolderSyncTarget> = {}): FolderSyncTarget {
  return {
    can: (action) => action !== 'copy-left',
    prepare: vi.fn(),
    canUndo: false,
    undo: vi.fn(),
    canMerge: false,
    merge: vi.fn(),
    ...over,
  };
}

describe('the folder list context menu', () => {
  it('offers the commands, greys what cannot run, runs the chosen one and closes', () => {
    const t = target();
    const onClose = vi.fn();
    render(<FolderSyncMenu at={{ x: 10, y: 20 }} target={t} onClose={onClose} />);
    const item = (name: string) => screen.getByRole('menuitem', { name: new RegExp(name) });
    expect((item('左へコピー') as HTMLButtonElement).disabled).toBe(true);
    expect((item('元に戻す') as HTMLButtonElement).disabled).toBe(true);
    // The first enabled item has the focus, so the keys work at once.
    expect(document.activeElement).toBe(item('右へコピー'));
    fireEvent.keyDown(item('右へコピー'), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(item('ゴミ箱へ移動（左）'));
    fireEvent.click(item('ゴミ箱へ移動（両側）'));
    expect(t.prepare).toHaveBeenCalledWith('trash-both');
    expect(onClose).toHaveBeenCalled();
  });

  it('closes on Escape without doing anything', () => {
    const t = target();
    const onClose = vi.fn();
    render(<FolderSyncMenu at={{ x: 0, y: 0 }} target={t} onClose={onClose} />);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    expect(t.prepare).not.toHaveBeenCalled();
  });
});

const plan: FolderSyncPlan = {
  planId: 'sync-1',
  action: 'copy-right',
  steps: [
    {
      rowId: 0,
      path: 'a.txt',
      side: 'right',
      op: 'replace',
      kind: 'file',
      bytes: 7,
      files: 1,
      replacedBytes: 8,
    },
  ],
  refused: [{ path: 'same.txt', reason: '両側の内容は同じです' }],
  totals: {
    create: { count: 0, bytes: 0 },
    replace: { count: 1, bytes: 7 },
    remove: { count: 0, bytes: 0 },
  },
};

describe('the confirmation of a folder action', () => {
  it('lists what will happen and what will not, and runs only on 実行する', () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<FolderSyncDialog plan={plan} onConfirm={onConfirm} onCancel={onCancel} />);
    expect(screen.getByText('右へコピーの確認')).toBeTruthy();
    expect(screen.getByText(/置き換え 1 件（7 B）/)).toBeTruthy();
    expect(screen.getByText('a.txt')).toBeTruthy();
    expect(screen.getByText('両側の内容は同じです')).toBeTruthy();
    fireEvent.click(screen.getByText('キャンセル'));
    expect(onCancel).toHaveBeenCalled();
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('実行する'));
    expect(onConfirm).toHaveBeenCalled();
  });

  it('cannot run a plan with nothing to do', () => {
    render(
      <FolderSyncDialog
        plan={{ ...plan, steps: [], totals: { ...plan.totals, replace: { count: 0, bytes: 0 } } }}
        onConfirm={vi.fn()}
        onCancel={vi.fn()}
      />,
    );
    expect(screen.getByText('実行できる項目はありません。')).toBeTruthy();
    expect((screen.getByText('実行する') as HTMLButtonElement).disabled).toBe(true);
  });
});
