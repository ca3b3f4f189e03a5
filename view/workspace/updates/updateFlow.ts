// The update the user sees: once at start the native updater is asked for a
// newer version; a notice offers it, shows the download, and says how the
// installation ended. Checking, verifying and installing are the native core's.

export interface UpdateOffer {
  readonly version: string;
  readonly notes: string;
}

export interface UpdateProgress {
  readonly received: number;
  readonly total: number | null;
}

export interface NativeUpdater {
  /** The manifest address, or null when this build has no update server. */
  source(): Promise<string | null>;
  check(): Promise<UpdateOffer | null>;
  install(onProgress: (progress: UpdateProgress) => void): Promise<void>;
  relaunch(): Promise<void>;
  release(): Promise<void>;
}

export interface UpdateNotices {
  offer(id: string, title: string, description: string, onUpdate: () => void): void;
  loading(id: string, title: string): void;
  success(id: string, title: string): void;
  failure(id: string, title: string, description: string): void;
}

const NOTES_LIMIT = 180;

/** The notes as one line of at most 180 characters (179 and "…" when longer). */
export function notesDescription(notes: string): string {
  const line = notes.replace(/\s+/g, ' ').trim();
  if (line === '') return '新しいバージョンをダウンロードできます。';
  const chars = Array.from(line);
  return chars.length > NOTES_LIMIT ? `${chars.slice(0, NOTES_LIMIT - 1).join('')}…` : line;
}

export function downloadTitle(version: string, progress: UpdateProgress | null): string {
  const base = `kelvorin ${version} をダウンロード中…`;
  if (!progress || progress.total === null || progress.total <= 0) return base;
  const percent = Math.min(100, Math.round((progress.received / progress.total) * 100));
  return `${base} (${percent}%)`;
}

export const noticeId = (version: string) => `desktop-update-${version}`;

export interface UpdateFlowDependencies {
  readonly updater: NativeUpdater;
  readonly notices: UpdateNotices;
  readonly record: (address: string) => void;
}

/** Checks once; any failure of the check is ignored. Returns a release for teardown. */
export function startUpdateCheck(deps: UpdateFlowDependencies): () => void {
  let torn = false;
  let offered = false;
  const run = async () => {
    const address = await deps.updater.source();
    if (address === null || torn) return;
    deps.record(address);
    const offer = await deps.updater.check();
    if (!offer || torn) return;
    offered = true;
    const id = noticeId(offer.version);
    deps.notices.offer(
      id,
      `kelvorin ${offer.version} を利用できます`,
      notesDescription(offer.notes),
      () => void install(offer, id),
    );
  };
  const install = async (offer: UpdateOffer, id: string) => {
    deps.notices.loading(id, downloadTitle(offer.version, null));
    try {
      await deps.updater.install((progress) =>
        deps.notices.loading(id, downloadTitle(offer.version, progress)),
      );
      deps.notices.success(id, '更新をインストールしました。再起動します…');
      await deps.updater.relaunch();
    } catch (error) {
      const message =
        error instanceof Error && error.message !== ''
          ? error.message
          : '時間をおいてからもう一度お試しください。';
      deps.notices.failure(id, '更新をインストールできませんでした', message);
    }
  };
  void run().catch(() => undefined);
  return () => {
    torn = true;
    if (offered) void deps.updater.release().catch(() => undefined);
  };
}
