import { notYetAvailable } from './messageKind';

export const mergeKind = notYetAvailable('merge', ['merge'], () => true, '3-wayマージは');
