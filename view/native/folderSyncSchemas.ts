// The wire forms of folder synchronisation: the plan the user confirms (what
// will be created, replaced and removed, with counts and sizes), and the
// record of an action as done and as undone, which is also the action log.

import { z } from 'zod';
import { boundedString, nonNegativeIntegerSchema } from '../contract/primitives';

const idSchema = boundedString(1, 512);
const count = nonNegativeIntegerSchema;

export type FolderSyncAction =
  'copy-right' | 'copy-left' | 'trash-left' | 'trash-right' | 'trash-both';

const actionSchema = z.enum(['copy-right', 'copy-left', 'trash-left', 'trash-right', 'trash-both']);
/** What a record of the log did: an action, or a merge result saved over the right file. */
export type FolderSyncRecordAction = FolderSyncAction | 'save-merge';
const recordActionSchema = z.enum([
  'copy-right',
  'copy-left',
  'trash-left',
  'trash-right',
  'trash-both',
  'save-merge',
]);
const reasonsSchema = z.array(z.object({ path: z.string(), reason: z.string() }));
const totalSchema = z.object({ count, bytes: count });

export const folderSyncPlanSchema = z.object({
  planId: idSchema,
  action: actionSchema,
  steps: z.array(
    z.object({
      rowId: count,
      path: z.string(),
      side: z.enum(['left', 'right']),
      op: z.enum(['create', 'replace', 'remove']),
      kind: z.enum(['file', 'folder', 'link', 'special']),
      bytes: count,
      files: count,
      replacedBytes: count,
    }),
  ),
  refused: reasonsSchema,
  totals: z.object({ create: totalSchema, replace: totalSchema, remove: totalSchema }),
});
export type FolderSyncPlan = z.infer<typeof folderSyncPlanSchema>;

export const folderSyncRecordSchema = z.object({
  actionId: idSchema,
  time: z.int(),
  action: recordActionSchema,
  done: z.array(z.string()),
  notDone: reasonsSchema,
  undone: z.boolean(),
  undoDone: z.array(z.string()),
  undoNotDone: reasonsSchema,
  recompareError: z.string().optional(),
});
export type FolderSyncRecord = z.infer<typeof folderSyncRecordSchema>;

export interface FolderSyncCommandArgs {
  native_plan_folder_sync: {
    sessionId: string;
    generation: number;
    action: FolderSyncAction;
    selection: { rowIds: number[] };
  };
  native_run_folder_sync: { sessionId: string; planId: string };
  native_undo_folder_sync: { sessionId: string };
  native_get_folder_sync_log: { sessionId: string };
  native_save_folder_merge: { sessionId: string; generation: number; rowId: number; text: string };
}

export const folderSyncCommandResults = {
  native_plan_folder_sync: folderSyncPlanSchema,
  native_run_folder_sync: folderSyncRecordSchema,
  native_undo_folder_sync: folderSyncRecordSchema,
  native_get_folder_sync_log: z.array(folderSyncRecordSchema),
  native_save_folder_merge: folderSyncRecordSchema,
} as const satisfies { [K in keyof FolderSyncCommandArgs]: z.ZodType };
