// Stores that find data they cannot read keep it untouched rather than
// overwrite it. The user must hear of it, since what they do now will not be
// kept: every such store reports here, and the window says so once per store,
// in one wording, naming what is lost and how to start saving again.

import type { Notices } from './notices';

/** Why the stored data is left alone. */
export type ProtectionReason = 'unreadable' | 'newer';

/** What a store tells the user about itself. */
export interface ProtectedStoreWording {
  /** What is stored, as the subject of the title: "前回のセッション". */
  readonly subject: string;
  /** What the user's work of now loses. */
  readonly consequence: string;
  /** How to start saving again, when the user can. */
  readonly remedy?: string;
}

export interface ProtectedStore {
  /** One notice per id and window. */
  readonly id: string;
  readonly wording: ProtectedStoreWording;
}

export const SESSION_STORE: ProtectedStore = {
  id: 'session',
  wording: {
    subject: '前回のセッション',
    consequence: 'いまの比較は自動保存されず、再起動すると復元されません。',
    remedy:
      '比較をクリアするか、サンプルを読み込むと自動保存を再開します（保存済みのデータは置き換わります）。',
  },
};

export const PROFILES_STORE: ProtectedStore = {
  id: 'profiles',
  wording: {
    subject: '保存済みのプロファイル',
    consequence: '組み込みプロファイルだけを表示し、新しいプロファイルは保存できません。',
  },
};

const REASONS: Readonly<Record<ProtectionReason, string>> = {
  unreadable: '保存されたデータを読み取れません。',
  newer: '新しいバージョンで保存されたデータです。',
};
const KEPT = '元のデータは上書きせずにそのまま残しています。';

export function protectedDataNotice(
  store: ProtectedStore,
  reason: ProtectionReason,
): { title: string; description: string } {
  const { subject, consequence, remedy } = store.wording;
  return {
    title: `${subject}を読み込めませんでした`,
    description: [REASONS[reason], KEPT, consequence, remedy].filter(Boolean).join(''),
  };
}

export interface ProtectedDataNotices {
  /** A store is protecting data it cannot read. */
  report(store: ProtectedStore, reason: ProtectionReason): void;
  /** Notices can be shown from now on; reports made before are shown now. */
  ready(): void;
}

export function createProtectedDataNotices(
  notices: Pick<Notices, 'warning'>,
): ProtectedDataNotices {
  const told = new Set<string>();
  let held: [ProtectedStore, ProtectionReason][] | null = [];
  const show = (store: ProtectedStore, reason: ProtectionReason) => {
    const { title, description } = protectedDataNotice(store, reason);
    // Kept on screen: it says that what the user does now will not be kept.
    notices.warning(title, { description, persistent: true });
  };
  return {
    report(store, reason) {
      if (told.has(store.id)) return;
      told.add(store.id);
      if (held) held.push([store, reason]);
      else show(store, reason);
    },
    ready() {
      const waiting = held ?? [];
      held = null;
      for (const [store, reason] of waiting) show(store, reason);
    },
  };
}
