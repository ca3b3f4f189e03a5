// The folder view's synchronisation state: the marked rows, the plan waiting
// for the user's answer, whether an action runs, and the session's action log
// read from the engine after each action.

import { useCallback, useEffect, useState } from 'react';
import type { FolderSessionStatus } from '../../../native/folderSchemas';
import type {
  FolderSyncAction,
  FolderSyncPlan,
  FolderSyncRecord,
} from '../../../native/folderSyncSchemas';
import type { FolderEngine } from '../nativeFolderTabs';
import type { FolderFilter } from '../folderPresentation';
import { markedPlaces, NO_MARKS, pickPlace, type FolderMarks, type PickKeys } from './folderMarks';
import { outcomeNotice } from './folderSyncText';

export interface SyncNotices {
  success?(title: string, options?: { description?: string }): void;
  warning(title: string, options?: { description?: string }): void;
  error(title: string, options?: { description?: string }): void;
}

export interface FolderSync {
  readonly marks: FolderMarks;
  readonly listing: string;
  pick(place: number, keys: PickKeys): void;
  /** The places an action would take now. */
  places(selected: number | null): number[];
  readonly plan: FolderSyncPlan | null;
  readonly busy: boolean;
  readonly log: readonly FolderSyncRecord[];
  prepare(action: FolderSyncAction, selected: number | null): Promise<void>;
  confirm(): Promise<void>;
  dismiss(): void;
  readonly canUndo: boolean;
  undo(): Promise<void>;
}

const PAGE = 2000;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useFolderSync(
  engine: FolderEngine,
  session: FolderSessionStatus | null,
  filter: FolderFilter | 'changed',
  search: string,
  notices: SyncNotices,
): FolderSync {
  const sessionId = session?.sessionId ?? null;
  const generation = session?.generation ?? 0;
  const listing = `${sessionId}:${generation}:${filter}:${search}`;
  const [marks, setMarks] = useState<FolderMarks>(NO_MARKS);
  const [plan, setPlan] = useState<FolderSyncPlan | null>(null);
  const [busy, setBusy] = useState(false);
  const [log, setLog] = useState<{ session: string | null; records: FolderSyncRecord[] }>({
    session: null,
    records: [],
  });

  // Read again after each action and whenever the session changes.
  const [logRevision, setLogRevision] = useState(0);
  const reloadLog = useCallback(() => setLogRevision((n) => n + 1), []);
  useEffect(() => {
    if (sessionId === null) return;
    let current = true;
    engine
      .invoke('native_get_folder_sync_log', { sessionId })
      .then((records) => current && setLog({ session: sessionId, records }))
      // The log is shown again once the session answers.
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [engine, sessionId, logRevision]);

  const places = (selected: number | null) => markedPlaces(marks, listing, selected);

  const prepare = async (action: FolderSyncAction, selected: number | null) => {
    if (session === null || busy) return;
    const chosen = places(selected);
    if (chosen.length === 0) return;
    setBusy(true);
    try {
      // The places' row ids, read a page at a time (the engine hands out pages of 2000).
      const wanted = new Set(chosen);
      const ids = new Map<number, number>();
      for (let at = 0; at < chosen.length;) {
        const start = chosen[at]!;
        const page = await engine.invoke('native_get_folder_page', {
          sessionId: session.sessionId,
          filter,
          search,
          start,
          limit: PAGE,
        });
        if (page.generation !== session.generation) {
          throw new Error('比較結果が更新されました。一覧から選び直してください');
        }
        page.rows.forEach((row, k) => {
          if (wanted.has(start + k)) ids.set(start + k, row.id);
        });
        while (at < chosen.length && chosen[at]! < start + PAGE) at++;
      }
      const rowIds = chosen.map((place) => ids.get(place)).filter((id) => id !== undefined);
      if (rowIds.length !== chosen.length) {
        throw new Error('選んだ項目の一部が一覧にありません。選び直してください');
      }
      const planned = await engine.invoke('native_plan_folder_sync', {
        sessionId: session.sessionId,
        generation: session.generation,
        action,
        selection: { rowIds },
      });
      setPlan(planned);
    } catch (error) {
      notices.error('操作を準備できませんでした', { description: messageOf(error) });
    } finally {
      setBusy(false);
    }
  };

  const tell = (record: FolderSyncRecord, undo: boolean) => {
    const said = outcomeNotice(record, undo);
    if (said.ok) (notices.success ?? notices.warning)(said.title);
    else notices.warning(said.title, { description: said.description });
    if (record.recompareError) notices.error(record.recompareError);
  };

  const confirm = async () => {
    if (session === null || plan === null) return;
    const planId = plan.planId;
    setPlan(null);
    setBusy(true);
    try {
      const record = await engine.invoke('native_run_folder_sync', {
        sessionId: session.sessionId,
        planId,
      });
      setMarks(NO_MARKS);
      tell(record, false);
    } catch (error) {
      notices.error('操作を実行できませんでした', { description: messageOf(error) });
    } finally {
      setBusy(false);
      reloadLog();
    }
  };

  const undo = async () => {
    if (session === null || busy) return;
    setBusy(true);
    try {
      const record = await engine.invoke('native_undo_folder_sync', {
        sessionId: session.sessionId,
      });
      setMarks(NO_MARKS);
      tell(record, true);
    } catch (error) {
      notices.error('元に戻せませんでした', { description: messageOf(error) });
    } finally {
      setBusy(false);
      reloadLog();
    }
  };

  const records = log.session === sessionId ? log.records : [];
  return {
    marks,
    listing,
    pick: (place, keys) => setMarks((m) => pickPlace(m, listing, place, keys)),
    places,
    plan,
    busy,
    log: records,
    prepare,
    confirm,
    dismiss: () => setPlan(null),
    canUndo: !busy && records.length > 0 && !records[0]!.undone,
    undo,
  };
}
