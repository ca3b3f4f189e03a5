// The comparison a command line asked for, as the program's core hands it
// over: names, sizes and, for the files the page reads itself, the index by
// which it asks for their bytes. Checked here, since it crosses the bridge.

import { z } from 'zod';

const nativeSourceSchema = z.object({
  sourceId: z.string().min(1).max(512),
  filename: z.string(),
  size: z.number().int().nonnegative(),
  modifiedMs: z.number().int().nullable(),
  restoreToken: z.string().min(1).max(512).optional(),
});

export const launchFileSchema = z.object({
  /** What the side is shown as: the label given, else the file's name. */
  name: z.string(),
  /** The file's own name, which decides how it is read. */
  fileName: z.string(),
  /** "page": read its bytes; "native": held by the native engine; "empty": git's /dev/null. */
  source: z.enum(['page', 'native', 'empty']),
  size: z.number().int().nonnegative(),
  modifiedMs: z.number().int().nullable(),
  index: z.number().int().nonnegative().optional(),
  nativeSource: nativeSourceSchema.optional(),
});

// A folder the program registered with the native engine, which reads it by path.
const folderSchema = z.object({
  folderId: z.string().min(1).max(512),
  name: z.string(),
  path: z.string(),
});

const common = { requestId: z.string().min(1).max(512), wait: z.boolean() };

export const launchRequestSchema = z.discriminatedUnion('mode', [
  z.object({
    ...common,
    mode: z.literal('files'),
    left: launchFileSchema,
    right: launchFileSchema,
  }),
  z.object({
    ...common,
    mode: z.literal('merge'),
    left: launchFileSchema,
    base: launchFileSchema,
    right: launchFileSchema,
    outputName: z.string(),
  }),
  z.object({
    ...common,
    mode: z.literal('folders'),
    left: folderSchema,
    right: folderSchema,
    followLinks: z.boolean(),
  }),
  /** One file: the intake with it on the left, waiting for the other side. */
  z.object({ ...common, mode: z.literal('single'), left: launchFileSchema }),
  /** A share link handed to the program (checked for its form, decoded here). */
  z.object({ ...common, mode: z.literal('link'), link: z.string().min(1).max(65_536) }),
]);

export type LaunchFile = z.infer<typeof launchFileSchema>;
export type LaunchFolder = z.infer<typeof folderSchema>;
export type LaunchRequest = z.infer<typeof launchRequestSchema>;

/** How the page tells the program what became of a request. */
export type LaunchOutcome = 'opened' | 'refused' | 'closed';
