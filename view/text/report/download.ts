// The media type of the plain texts the view saves (merge results, patches).
// Saving itself is the host's: see `SaveText` in view/contract.

export const PLAIN_TEXT_UTF8 = 'text/plain;charset=utf-8';
