import { KIND_NAMES } from '../model/fileKinds';
import { notYetAvailable } from './messageKind';
import { bothOfKind } from './pairFacts';

export const spreadsheetKind = notYetAvailable(
  'excel',
  ['diff'],
  bothOfKind('excel'),
  `${KIND_NAMES.excel}の比較は`,
);
