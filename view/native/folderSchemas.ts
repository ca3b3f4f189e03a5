// The wire forms of the native folder comparison: the chosen folder, the
// session's state (also the payload of its event), pages of rows, the entries
// left out, and one side of a row read as it is on disk now.

import { z } from 'zod';
import { boundedString, nonNegativeIntegerSchema } from '../contract/primitives';

const idSchema = boundedString(1, 512);
const count = nonNegativeIntegerSchema;

export const FOLDER_STATUS_EVENT = 'native-engine://folder-status';

export const chosenFolderSchema = z.object({
  folderId: idSchema,
  name: z.string(),
  path: z.string(),
});
export type ChosenFolder = z.infer<typeof chosenFolderSchema>;

export const folderSessionStatusSchema = z.object({
  sessionId: idSchema,
  generation: count,
  phase: z.enum(['walking', 'comparing', 'completed', 'failed', 'cancelled']),
  leftName: z.string(),
  rightName: z.string(),
  followLinks: z.boolean(),
  listed: z.object({ left: count, right: count }),
  compared: count,
  toCompare: count,
  counts: z.object({
    different: count,
    same: count,
    leftOnly: count,
    rightOnly: count,
    skipped: count,
    total: count,
  }),
  changed: count,
  changedRows: count,
  /** Document pairs whose bytes differ, decided by their extracted texts or still waiting. */
  documents: z.object({ waiting: count, decided: count }),
  watching: z.boolean(),
  watchNotice: z.string().nullable(),
  notice: z.string().nullable(),
  error: z.string().nullable(),
});
export type FolderSessionStatus = z.infer<typeof folderSessionStatusSchema>;

export const folderRowSchema = z.object({
  id: count,
  path: z.string(),
  status: z.enum(['different', 'same', 'left-only', 'right-only']),
  kind: z.enum(['file', 'folder', 'link', 'mixed']),
  content: z.enum(['text', 'binary', 'document', 'large']),
  bytesEqual: z.boolean(),
  stats: z
    .object({ added: count, removed: count, modified: count, unchanged: count, total: count })
    .nullable(),
  previewStart: z.object({ left: z.int().min(1), right: z.int().min(1) }).nullable(),
  leftEncoding: z.string().nullable(),
  rightEncoding: z.string().nullable(),
  note: z.string().nullable(),
  changed: z.boolean(),
  leftSize: count.nullable(),
  rightSize: count.nullable(),
});
export type NativeFolderRow = z.infer<typeof folderRowSchema>;

export const folderPageSchema = z.object({
  generation: count,
  start: count,
  end: count,
  total: count,
  rows: z.array(folderRowSchema).max(2000),
});
export type NativeFolderPage = z.infer<typeof folderPageSchema>;

export const folderSkipSchema = z.object({
  path: z.string(),
  side: z.enum(['left', 'right']),
  reason: z.enum(['special', 'unreadable', 'link-loop']),
  label: z.string(),
  detail: z.string().nullable(),
});
export type NativeFolderSkip = z.infer<typeof folderSkipSchema>;

export const folderSkipsSchema = z.object({
  start: count,
  end: count,
  total: count,
  skips: z.array(folderSkipSchema).max(2000),
});

export const folderEntrySchema = z.union([
  z.object({ present: z.literal(false) }),
  z.object({ present: z.literal(true), kind: z.literal('link'), target: z.string() }),
  z.object({ present: z.literal(true), kind: z.literal('folder') }),
  z.object({ present: z.literal(true), kind: z.literal('special') }),
  z.object({
    present: z.literal(true),
    kind: z.literal('file'),
    data: z.string(),
    truncated: z.boolean(),
  }),
  z.object({
    present: z.literal(true),
    kind: z.literal('file'),
    binary: z.literal(true),
    truncated: z.boolean(),
  }),
  z.object({
    present: z.literal(true),
    kind: z.literal('file'),
    binary: z.literal(false),
    text: z.string(),
    encoding: z.string(),
    exact: z.boolean(),
    truncated: z.boolean(),
  }),
]);
export type NativeFolderEntry = z.infer<typeof folderEntrySchema>;

export const folderDocumentsSchema = z.object({
  generation: count,
  rows: z.array(z.object({ id: count, path: z.string() })).max(64),
});

export type FolderFilterWord =
  'all' | 'different' | 'left-only' | 'right-only' | 'same' | 'changed';

export interface FolderCommandArgs {
  native_pick_folder: { side: 'left' | 'right' };
  native_open_folder: { path: string; label?: string | null };
  native_start_folder_comparison: {
    leftFolderId: string;
    rightFolderId: string;
    followLinks?: boolean | null;
  };
  native_get_folder_status: { sessionId: string };
  native_recompare_folder: { sessionId: string; onlyChanged?: boolean | null };
  native_cancel_folder_comparison: { sessionId: string };
  native_release_folder_session: { sessionId: string };
  native_get_folder_page: {
    sessionId: string;
    filter: FolderFilterWord;
    search?: string | null;
    start: number;
    limit?: number | null;
  };
  native_find_folder_row: {
    sessionId: string;
    filter: FolderFilterWord;
    search?: string | null;
    path: string;
  };
  native_get_folder_skips: { sessionId: string; start: number; limit?: number | null };
  native_read_folder_entry: {
    sessionId: string;
    generation: number;
    rowId: number;
    side: 'left' | 'right';
    asBytes?: boolean | null;
    maxBytes?: number | null;
  };
  native_get_folder_documents: { sessionId: string; generation: number; limit?: number | null };
  native_set_folder_document_texts: {
    sessionId: string;
    generation: number;
    rowId: number;
    left?: string | null;
    right?: string | null;
    failure?: string | null;
  };
}

export const folderCommandResults = {
  native_pick_folder: chosenFolderSchema.nullable(),
  native_open_folder: chosenFolderSchema,
  native_start_folder_comparison: folderSessionStatusSchema,
  native_get_folder_status: folderSessionStatusSchema,
  native_recompare_folder: folderSessionStatusSchema,
  native_cancel_folder_comparison: z.null(),
  native_release_folder_session: z.null(),
  native_get_folder_page: folderPageSchema,
  native_find_folder_row: count.nullable(),
  native_get_folder_skips: folderSkipsSchema,
  native_read_folder_entry: folderEntrySchema,
  native_get_folder_documents: folderDocumentsSchema,
  native_set_folder_document_texts: folderSessionStatusSchema,
} as const satisfies { [K in keyof FolderCommandArgs]: z.ZodType };
