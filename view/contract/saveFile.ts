// What saving a file the view made comes to, and how it is told. The saver
// itself is the host's (view/native); engines and views receive it, so they
// never claim a file was saved before the host said it was written.

export type SaveOutcome =
  | { readonly kind: 'saved'; readonly path: string }
  | { readonly kind: 'cancelled' }
  /** Handed to a plain browser's own download, whose end the page never learns. */
  | { readonly kind: 'handedOff' };

/** Saves `text` as UTF-8 under a name the user may change; rejects with the reason it failed. */
export type SaveText = (
  suggestedName: string,
  text: string,
  mediaType: string,
) => Promise<SaveOutcome>;

export interface SaveNotices {
  success(title: string, options?: { readonly description?: string }): void;
  error(title: string, options?: { readonly description?: string }): void;
}

export interface SaveMessages {
  /** Shown once the file is written, with its path below. */
  readonly saved: string;
  /** Shown when writing failed, with the reason below. */
  readonly failed: string;
}

/**
 * Saves and says what happened: success with the path only after the file
 * was written, nothing for a cancel, the reason for a failure. Resolves to
 * the outcome (null after a failure).
 */
export async function saveAndTell(
  save: SaveText,
  file: { readonly name: string; readonly text: string; readonly mediaType: string },
  messages: SaveMessages,
  notices: SaveNotices,
): Promise<SaveOutcome | null> {
  let outcome: SaveOutcome;
  try {
    outcome = await save(file.name, file.text, file.mediaType);
  } catch (error) {
    const reason = error instanceof Error && error.message !== '' ? error.message : undefined;
    notices.error(messages.failed, reason === undefined ? undefined : { description: reason });
    return null;
  }
  if (outcome.kind === 'saved') notices.success(messages.saved, { description: outcome.path });
  return outcome;
}
