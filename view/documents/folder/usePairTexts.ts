// The texts of the chosen pair, read when the pair is shown: the sides hold
// the picked files, not their contents.

import { useEffect, useMemo, useState } from 'react';
import { folderFileText, keyedEntries } from './folderCompare';
import type { FolderCompareEntry, FolderFileEntry, FolderSide } from './folderTypes';

export type SideText =
  | { readonly kind: 'absent' }
  | { readonly kind: 'loading' }
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'failed' };

export const SIDE_READ_FAILED =
  'このファイルを読み込めませんでした。フォルダを選んだ後に変更または削除された可能性があります。';

const LOADING: SideText = { kind: 'loading' };
const ABSENT: SideText = { kind: 'absent' };

async function sideText(entry: FolderFileEntry | undefined): Promise<SideText> {
  if (entry === undefined) return ABSENT;
  try {
    return { kind: 'text', text: await folderFileText(entry.source) };
  } catch {
    return { kind: 'failed' };
  }
}

/** A side's files by pairing key. */
export function useKeyedSide(side: FolderSide | null): ReadonlyMap<string, FolderFileEntry> {
  return useMemo(() => keyedEntries(side?.entries ?? []), [side]);
}

export function usePairTexts(
  entry: FolderCompareEntry | null,
  left: ReadonlyMap<string, FolderFileEntry>,
  right: ReadonlyMap<string, FolderFileEntry>,
): { readonly left: SideText; readonly right: SideText } {
  const [texts, setTexts] = useState<{ key: unknown; left: SideText; right: SideText } | null>(
    null,
  );
  const l = entry && entry.status !== 'right-only' ? left.get(entry.name) : undefined;
  const r = entry && entry.status !== 'left-only' ? right.get(entry.name) : undefined;
  const key = useMemo(() => ({ l, r }), [l, r]);
  useEffect(() => {
    let current = true;
    void Promise.all([sideText(l), sideText(r)]).then(([a, b]) => {
      if (current) setTexts({ key, left: a, right: b });
    });
    return () => {
      current = false;
    };
  }, [key, l, r]);
  if (texts === null || texts.key !== key) {
    return { left: l === undefined ? ABSENT : LOADING, right: r === undefined ? ABSENT : LOADING };
  }
  return texts;
}
