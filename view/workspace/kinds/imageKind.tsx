import { KIND_NAMES } from '../model/fileKinds';
import { notYetAvailable } from './messageKind';
import { bothOfKind } from './pairFacts';

export const imageKind = notYetAvailable(
  'image',
  ['diff'],
  bothOfKind('image'),
  `${KIND_NAMES.image}の比較は`,
);
