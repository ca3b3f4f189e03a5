import { notYetAvailable } from './messageKind';

export const gitKind = notYetAvailable('git', ['git'], () => true, 'Git の変更の表示は');
