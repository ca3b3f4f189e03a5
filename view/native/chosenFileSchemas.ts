// The commands over files the page may save back to: the host hands out a
// file identifier with each file the user chose, and these commands read,
// check, save and watch a file by that identifier only.

import { z } from 'zod';

const nonNegativeInteger = z.number().int().nonnegative();

export const SAVE_ENCODINGS = ['utf-8', 'utf-16le', 'utf-16be', 'shift_jis', 'euc-jp'] as const;
export type SaveEncoding = (typeof SAVE_ENCODINGS)[number];

export const FILE_CHANGED_EVENT = 'kelvorin://file-changed';

export interface ChosenFileCommandArgs {
  native_read_chosen_file: { fileId: string };
  native_chosen_file_status: { fileId: string };
  native_save_chosen_file: {
    fileId: string;
    text: string;
    overwrite?: boolean | null;
    encoding?: SaveEncoding | null;
  };
  native_save_chosen_file_as: {
    suggestedName: string;
    text: string;
    fileId?: string | null;
    encoding?: SaveEncoding | null;
  };
  native_release_chosen_file: { fileId: string };
  native_choose_folder_file: {
    sessionId: string;
    generation: number;
    rowId: number;
    side: 'left' | 'right';
  };
  native_watch_chosen_file: { fileId: string };
  native_unwatch_chosen_file: { fileId: string };
}

export const saveOutcomeSchema = z.discriminatedUnion('status', [
  z.strictObject({
    status: z.literal('saved'),
    size: nonNegativeInteger,
    modifiedMs: nonNegativeInteger.nullable(),
  }),
  z.strictObject({ status: z.literal('conflict'), reason: z.enum(['changed', 'missing']) }),
]);
export type SaveOutcome = z.infer<typeof saveOutcomeSchema>;

export const savedAsSchema = z.strictObject({
  fileId: z.string().min(1).max(512).nullable(),
  name: z.string(),
  path: z.string(),
  size: nonNegativeInteger,
  modifiedMs: nonNegativeInteger.nullable(),
  encoding: z.enum([...SAVE_ENCODINGS, 'bytes']),
});
export type SavedAs = z.infer<typeof savedAsSchema>;

export const chosenFileCommandResults = {
  native_read_chosen_file: z.strictObject({ data: z.string() }),
  native_chosen_file_status: z.strictObject({ present: z.boolean(), changed: z.boolean() }),
  native_save_chosen_file: saveOutcomeSchema,
  native_save_chosen_file_as: savedAsSchema.nullable(),
  native_release_chosen_file: z.null(),
  native_choose_folder_file: z.strictObject({ fileId: z.string().min(1).max(512).nullable() }),
  native_watch_chosen_file: z.null(),
  native_unwatch_chosen_file: z.null(),
} as const satisfies { [K in keyof ChosenFileCommandArgs]: z.ZodType };

export const fileChangedSchema = z.strictObject({ fileId: z.string().min(1).max(512) });
