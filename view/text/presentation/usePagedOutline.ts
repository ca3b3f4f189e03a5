// The side panels' outline of a paged source: its first changes, read once,
// with a note saying where the rest are. A result of a million changes is
// never listed whole; the screen's own change list pages through all of them.

import { useEffect, useMemo, useState } from 'react';
import { comparisonNodeLabel } from './diffTexts';
import { buildNavigation, COMPARISON_NODE_ID, OUTLINE_UNIT } from './outline';
import type { DiffResultsPublisher, OutlineItem, ResultsOutline } from './resultsPublisher';
import type { ChangeEntry, ChangePage, RowSource } from './rowSource';
import type { StepDirection } from './navigation';
import { useResultsPublishing } from './useResultsPublishing';

/** Changes the side panel lists at most. */
export const OUTLINE_CHANGES = 500;

export function outlineNote(shown: number, total: number): string | null {
  if (total <= shown) return null;
  return `先頭の ${shown.toLocaleString('ja-JP')} 件を表示しています（全 ${total.toLocaleString('ja-JP')} 件）。続きは差分画面の「変更一覧」にあります。`;
}

// Revisions tell the side panels a new source from a new render of the same one.
const revisions = new WeakMap<object, number>();
let lastRevision = 0;
function revisionOf(source: object): number {
  let revision = revisions.get(source);
  if (revision === undefined) {
    lastRevision += 1;
    revision = lastRevision;
    revisions.set(source, revision);
  }
  return revision;
}

function itemOf(entry: ChangeEntry): OutlineItem {
  const onLeft = entry.status === 'removed';
  const line = (onLeft ? entry.leftLine : entry.rightLine) ?? entry.leftLine ?? 1;
  return {
    id: `h${entry.start}`,
    label: entry.label,
    detail: String(line),
    status: entry.status,
    count: entry.count,
    location: { type: 'line', side: onLeft ? 'left' : 'right', line },
  };
}

export function usePagedOutline(args: {
  readonly results: DiffResultsPublisher | undefined;
  readonly source: RowSource;
  readonly leftName: string;
  readonly rightName: string;
  readonly activeOrdinal: number;
  readonly goToRow: (row: number) => void;
  readonly step: (direction: StepDirection) => void;
}): void {
  const { results, source, leftName, rightName, activeOrdinal } = args;
  const [page, setPage] = useState<{ source: RowSource; page: ChangePage } | null>(null);
  useEffect(() => {
    if (results === undefined || source.changeCount === 0) return;
    let live = true;
    source.changes(0, OUTLINE_CHANGES).then(
      (first) => live && setPage({ source, page: first }),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [results, source]);
  const current = page?.source === source ? page.page : null;
  const outline = useMemo((): ResultsOutline => {
    const revision = revisionOf(source);
    const entries = current?.entries ?? [];
    return {
      unit: OUTLINE_UNIT,
      nodes:
        entries.length === 0
          ? []
          : [
              {
                id: COMPARISON_NODE_ID,
                label: comparisonNodeLabel(leftName, rightName),
                children: entries.map(itemOf),
              },
            ],
      revision,
      activeId: current?.entries[activeOrdinal] ? `h${current.entries[activeOrdinal].start}` : null,
      note: current === null ? null : outlineNote(entries.length, current.total),
    };
  }, [source, current, leftName, rightName, activeOrdinal]);
  const navigation = useMemo(
    () => buildNavigation(current?.total ?? 0, Math.max(0, activeOrdinal)),
    [current, activeOrdinal],
  );
  useResultsPublishing(results, outline, navigation, {
    goToItem: (id) => {
      const entry = current?.entries.find((e) => `h${e.start}` === id);
      if (entry !== undefined) args.goToRow(entry.start);
    },
    step: args.step,
    // A line's row is the engine's to find; the outline's items carry rows instead.
    reveal: () => false,
  });
}
