import { notYetAvailable } from './messageKind';
import { isPatch } from './pairFacts';

export const patchKind = notYetAvailable('patch', ['diff'], isPatch, 'パッチの表示は');
