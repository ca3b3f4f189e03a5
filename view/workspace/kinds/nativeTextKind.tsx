import { notYetAvailable } from './messageKind';
import { nativeCount } from './pairFacts';

export const nativeTextKind = notYetAvailable(
  'native',
  ['diff'],
  (w) => nativeCount(w) === 2,
  '大容量テキストの比較は',
);
