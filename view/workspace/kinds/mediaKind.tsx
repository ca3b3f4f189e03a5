import { KIND_NAMES } from '../model/fileKinds';
import { sideKind } from '../model/inputFacts';
import { notYetAvailable } from './messageKind';
import { bothOfKind } from './pairFacts';

export const mediaKind = notYetAvailable(
  'media',
  ['diff'],
  (w) => bothOfKind('audio')(w) || bothOfKind('video')(w),
  (w) => `${KIND_NAMES[sideKind(w.leftFile)]}の比較は`,
);
