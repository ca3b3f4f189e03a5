export type SessionTabsErrorCode = 'invalid-state' | 'invalid-id' | 'max-tabs' | 'duplicate-id';

/** A broken invariant of the tabs model; the message is meant for the user. */
export class SessionTabsModelError extends Error {
  readonly code: SessionTabsErrorCode;
  constructor(code: SessionTabsErrorCode, message: string) {
    super(message);
    this.name = 'SessionTabsModelError';
    this.code = code;
  }
}
