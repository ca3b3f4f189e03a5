import { screenNotices } from '../notices';

export const notify = { success: (title: string) => screenNotices.success(title) };
