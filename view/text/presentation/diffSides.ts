// Names shared by the presentation models.

export type { Side } from '../../contract/enums';

/** Whether the panes show one table per side or one merged table. */
export type DisplayMode = 'split' | 'unified';
