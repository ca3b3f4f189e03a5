// Whether the window's data folder keeps what is written to it. The engine's
// key-value storage answers every write from memory and writes the folder
// later, silently: on a full or read-only disk a slot reads back fine all
// session and is gone after a restart. Its database storage, kept in the same
// folder, commits before it answers, so a small record written there, and
// the database dropped again, tells whether writes are being kept.

const CHECK_DATABASE = 'kelvorin.storage-check';
const CHECK_STORE = 'check';
/** A check that has not answered by then says nothing either way. */
const CHECK_TIMEOUT_MS = 5000;

/** Resolves false when the folder refused a write, true when it kept it or could not tell. */
export type DurabilityCheck = () => Promise<boolean>;

export function indexedDbDurabilityCheck(
  factory: IDBFactory | undefined = globalThis.indexedDB,
): DurabilityCheck | undefined {
  if (factory === undefined) return undefined;
  return () =>
    new Promise<boolean>((resolve) => {
      let settled = false;
      const settle = (kept: boolean) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        resolve(kept);
      };
      const timer = setTimeout(() => settle(true), CHECK_TIMEOUT_MS);
      let request: IDBOpenDBRequest;
      try {
        request = factory.open(CHECK_DATABASE, 1);
      } catch {
        settle(false);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(CHECK_STORE);
      request.onerror = () => settle(false);
      request.onblocked = () => settle(true);
      request.onsuccess = () => {
        const db = request.result;
        let transaction: IDBTransaction;
        try {
          transaction = db.transaction(CHECK_STORE, 'readwrite');
          transaction.objectStore(CHECK_STORE).put(Date.now(), 'written');
        } catch {
          db.close();
          settle(false);
          return;
        }
        transaction.oncomplete = () => {
          db.close();
          // Dropped each time, so that the next check has to create it again.
          factory.deleteDatabase(CHECK_DATABASE);
          settle(true);
        };
        transaction.onabort = () => {
          db.close();
          settle(false);
        };
      };
    });
}
