// The one voice of the diff screen: what a step, a jump or a search did, in
// the words the reader hears and sees in the bar. A repeat of the same words
// (two steps against the end) is said again.

import { useCallback, useState } from 'react';

export interface Announcer {
  readonly announcement: string;
  readonly announce: (text: string) => void;
}

export function useAnnouncer(): Announcer {
  const [said, setSaid] = useState({ text: '', count: 0 });
  const announce = useCallback(
    (text: string) => setSaid((s) => ({ text, count: s.text === text ? s.count + 1 : 0 })),
    [],
  );
  // A repeat differs by an invisible mark, so that the live region speaks again.
  return { announcement: said.count % 2 === 1 ? `${said.text}\u200b` : said.text, announce };
}
