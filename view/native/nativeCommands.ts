// Every command the native core answers, with the arguments it takes and the
// shape of its result. The table mirrors the rows the engine registers; a reply
// that does not fit its schema is refused at the bridge, so callers work with
// typed values only.

import { z } from 'zod';
import { jobPhaseSchema, type StepDirection } from '../contract/enums';
import { boundedString, nonNegativeIntegerSchema } from '../contract/primitives';
import {
  FOLDER_STATUS_EVENT,
  folderCommandResults,
  folderSessionStatusSchema,
  type FolderCommandArgs,
} from './folderSchemas';

const idSchema = boundedString(1, 512);
const lineNumberSchema = z.int().min(1).nullable();

export type Layout = 'split' | 'unified';

export const sourceDescriptorSchema = z.object({
  sourceId: idSchema,
  filename: z.string(),
  size: nonNegativeIntegerSchema,
  modifiedMs: z.int().nullable(),
  /** Opens the same file again after a restart (native_reopen_source); absent without a record. */
  restoreToken: idSchema.optional(),
});
export type SourceDescriptor = z.infer<typeof sourceDescriptorSchema>;

export const jobStatusSchema = z
  .object({
    jobId: idSchema,
    phase: jobPhaseSchema,
    progress: z.int().min(0).max(100),
    stage: z.string(),
    sessionId: idSchema.nullable(),
    error: z.string().nullable(),
  })
  .superRefine((s, ctx) => {
    // The native comparison client names this one rule in its own words.
    if (s.phase === 'completed' && s.sessionId === null) {
      ctx.addIssue({ code: 'custom', message: '完了した比較の結果IDがありません' });
      return;
    }
    const completed = s.phase === 'completed';
    const failed = s.phase === 'failed';
    const fits =
      (completed ? s.progress === 100 && s.sessionId !== null : s.sessionId === null) &&
      (failed ? s.error !== null : s.error === null) &&
      (completed || s.progress < 100);
    if (!fits)
      ctx.addIssue({ code: 'custom', message: `ジョブ状態 ${s.phase} の内容が矛盾しています` });
  });
export type NativeJobStatus = z.infer<typeof jobStatusSchema>;

const eolSchema = z.enum(['lf', 'crlf', 'mixed', 'none']);
/** How one side's lines are shown: its detected encoding, and whether every byte is well-formed in it. */
const sideEncodingSchema = z.object({
  encoding: z.enum(['utf-8', 'utf-16le', 'utf-16be', 'shift_jis', 'euc-jp', 'bytes']),
  label: z.string(),
  source: z.enum(['bom', 'valid-utf8', 'heuristic', 'fallback']),
  bom: z.boolean(),
  exact: z.boolean(),
});
export type SideEncoding = z.infer<typeof sideEncodingSchema>;
const bucketsSchema = z.array(nonNegativeIntegerSchema).max(256);
const sumOf = (values: readonly number[]) => values.reduce((a, b) => a + b, 0);

export const comparisonSummarySchema = z
  .object({
    sessionId: idSchema,
    stats: z.object({
      added: nonNegativeIntegerSchema,
      removed: nonNegativeIntegerSchema,
      modified: nonNegativeIntegerSchema,
      unchanged: nonNegativeIntegerSchema,
      total: nonNegativeIntegerSchema,
    }),
    leftEol: eolSchema,
    rightEol: eolSchema,
    leftNoNewlineAtEof: z.boolean(),
    rightNoNewlineAtEof: z.boolean(),
    splitRowCount: nonNegativeIntegerSchema,
    unifiedRowCount: nonNegativeIntegerSchema,
    changeCount: nonNegativeIntegerSchema,
    leftEncoding: sideEncodingSchema.optional(),
    rightEncoding: sideEncodingSchema.optional(),
    splitChangeBuckets: bucketsSchema,
    unifiedChangeBuckets: bucketsSchema,
  })
  .superRefine((s, ctx) => {
    const { added, removed, modified, unchanged, total } = s.stats;
    if (added + removed + modified + unchanged !== total) {
      ctx.addIssue({ code: 'custom', message: '差分の集計が合計と一致しません' });
    }
    if (s.changeCount > s.splitRowCount) {
      ctx.addIssue({ code: 'custom', message: '変更数はsplit行数以下である必要があります' });
    }
    for (const [buckets, rows, name] of [
      [s.splitChangeBuckets, s.splitRowCount, 'split'],
      [s.unifiedChangeBuckets, s.unifiedRowCount, 'unified'],
    ] as const) {
      const fits = rows === 0 ? buckets.length === 0 : sumOf(buckets) === s.changeCount;
      if (!fits)
        ctx.addIssue({ code: 'custom', message: `${name} bucket合計が変更数と一致しません` });
    }
  });
export type ComparisonSummary = z.infer<typeof comparisonSummarySchema>;

const rowKindSchema = z.enum(['equal', 'added', 'removed', 'modified']);
const invalidSpansSchema = z.array(z.tuple([nonNegativeIntegerSchema, nonNegativeIntegerSchema]));

export const diffPageRowSchema = z.object({
  index: nonNegativeIntegerSchema,
  type: rowKindSchema,
  displayType: rowKindSchema,
  side: z.enum(['left', 'right']).nullable(),
  leftLineNo: lineNumberSchema,
  rightLineNo: lineNumberSchema,
  leftContent: z.string().nullable(),
  rightContent: z.string().nullable(),
  leftTruncated: z.boolean(),
  rightTruncated: z.boolean(),
  leftNoNewlineAtEof: z.boolean(),
  rightNoNewlineAtEof: z.boolean(),
  /** Stand-ins for ill-formed bytes in the content, [start, end) in UTF-16 units. */
  leftInvalid: invalidSpansSchema.optional(),
  rightInvalid: invalidSpansSchema.optional(),
});
export type DiffPageRow = z.infer<typeof diffPageRowSchema>;

export const diffPageSchema = z
  .object({
    start: nonNegativeIntegerSchema,
    end: nonNegativeIntegerSchema,
    total: nonNegativeIntegerSchema,
    rows: z.array(diffPageRowSchema).max(2000),
    hasMore: z.boolean(),
  })
  .superRefine((p, ctx) => {
    const issue = (message: string) => ctx.addIssue({ code: 'custom', message });
    if (p.start > p.end || p.end > p.total || p.rows.length !== p.end - p.start) {
      issue('page範囲と行数が一致しません');
    }
    if (p.hasMore !== p.end < p.total) issue('hasMoreがpage範囲と一致しません');
    if (!p.rows.every((row, i) => row.index === p.start + i)) {
      issue('row indexがpage範囲と一致しません');
    }
  });
export type DiffPage = z.infer<typeof diffPageSchema>;

/** One hunk of the change list: a run of rows that are not "equal". */
export const changeListEntrySchema = z.object({
  start: nonNegativeIntegerSchema,
  count: z.int().min(1),
  kind: z.enum(['added', 'removed', 'modified']),
  leftLine: lineNumberSchema,
  rightLine: lineNumberSchema,
  text: z.string(),
});
export type ChangeListEntry = z.infer<typeof changeListEntrySchema>;

export const changeListPageSchema = z
  .object({
    total: nonNegativeIntegerSchema,
    start: nonNegativeIntegerSchema,
    changes: z.array(changeListEntrySchema).max(500),
    positionChange: nonNegativeIntegerSchema.nullable(),
  })
  .refine((p) => p.start + p.changes.length <= p.total, 'changes範囲が件数を超えています');
export type ChangeListPage = z.infer<typeof changeListPageSchema>;

export const searchStatusSchema = z
  .object({
    searchId: idSchema,
    phase: z.enum(['running', 'completed', 'cancelled', 'failed']),
    progress: z.int().min(0).max(100),
    position: nonNegativeIntegerSchema.nullable(),
    side: z.enum(['left', 'right']).nullable(),
    wrapped: z.boolean(),
    error: z.string().nullable(),
  })
  .superRefine((s, ctx) => {
    const found = s.position !== null;
    if (found !== (s.side !== null) || (found && s.phase !== 'completed')) {
      ctx.addIssue({ code: 'custom', message: '検索結果の位置と側が一致しません' });
    }
    if ((s.phase === 'failed') !== (s.error !== null)) {
      ctx.addIssue({ code: 'custom', message: `検索状態 ${s.phase} の内容が矛盾しています` });
    }
  });
export type SearchStatus = z.infer<typeof searchStatusSchema>;

export const repositoryInfoSchema = z.object({
  /** The folder in its wire form: the path, or "base64:" and its bytes when it is not UTF-8. */
  path: z.string(),
  /** The path to show: a byte that is not UTF-8 reads as \xNN. */
  displayPath: z.string().optional(),
  branch: z.string().nullable(),
  head: z.string().nullable(),
});
export type RepositoryInfo = z.infer<typeof repositoryInfoSchema>;

export const logEntrySchema = z.object({
  sha: z.string(),
  short_sha: z.string(),
  subject: z.string(),
  author: z.string(),
  date: z.string(),
});
export type LogEntry = z.infer<typeof logEntrySchema>;

export type DiffTarget =
  | { kind: 'unstaged' }
  | { kind: 'staged' }
  | { kind: 'working' }
  | { kind: 'untracked' }
  | { kind: 'commit'; sha: string }
  | { kind: 'range'; from: string; to: string };

/** The arguments of each command; optional keys may be left out or be null. */
export interface NativeCommandArgs extends FolderCommandArgs {
  native_pick_source: { side: 'left' | 'right' };
  native_reopen_source: { restoreToken: string };
  native_release_source: { sourceId: string };
  native_start_comparison: {
    leftSourceId: string;
    rightSourceId: string;
    ignoreWhitespace: boolean;
  };
  native_get_job_status: { jobId: string };
  native_cancel_job: { jobId: string };
  native_abandon_job: { jobId: string };
  native_release_job: { jobId: string };
  native_get_comparison_summary: { sessionId: string };
  native_get_diff_page: {
    sessionId: string;
    layout: Layout;
    start: number;
    limit?: number | null;
  };
  native_find_change: {
    sessionId: string;
    layout: Layout;
    fromIndex?: number | null;
    direction: StepDirection;
  };
  native_release_session: { sessionId: string };
  native_list_changes: {
    sessionId: string;
    layout: Layout;
    start: number;
    limit: number;
    position?: number | null;
  };
  native_start_search: {
    sessionId: string;
    query: string;
    layout: Layout;
    direction: StepDirection;
    fromIndex?: number | null;
    caseSensitive: boolean;
  };
  native_get_search_status: { searchId: string };
  native_cancel_search: { searchId: string };
  native_release_search: { searchId: string };
  git_pick_repository: Record<string, never>;
  // Asks where to save and writes the text's UTF-8 bytes there.
  native_save_text: { suggestedName: string; text: string };
  git_open_repository: { path: string };
  git_log: { path: string; limit?: number | null };
  git_diff: { path: string; target: DiffTarget };
  // What the command line asked for, handed to the window once.
  launch_take_request: Record<string, never>;
  launch_read_file: { requestId: string; index: number };
  launch_report: { requestId: string; outcome: 'opened' | 'refused' | 'closed'; message?: string };
  launch_save_merge: { requestId: string; text: string };
  native_ai_key_status: Record<string, never>;
  native_ai_key_save: { key: string };
  native_ai_key_delete: Record<string, never>;
  native_ai_anthropic_address: Record<string, never>;
  native_ai_anthropic_messages: { requestId: string; body: string };
  native_ai_ollama: { requestId: string; endpoint: string; path: 'chat' | 'tags'; body?: string };
  native_ai_cancel: { requestId: string };
  native_open_link: { url: string };
  native_color_scheme: Record<string, never>;
  native_update_source: Record<string, never>;
  native_update_check: Record<string, never>;
  native_update_install: Record<string, never>;
  native_update_release: Record<string, never>;
  native_relaunch: Record<string, never>;
  // What the start-up check found in the page's data folder.
  native_storage_report: Record<string, never>;
}

/** A request the native core made for the page: the answer, or why there is none. */
export const httpOutcomeSchema = z.union([
  z.object({ ok: z.literal(true), status: z.number().int(), body: z.string() }),
  z.object({
    ok: z.literal(false),
    reason: z.enum(['network', 'cancelled', 'too-large']),
    message: z.string(),
  }),
]);

export type NativeCommandName = keyof NativeCommandArgs;

/** The schema of each command's result. */
export const nativeCommandResults = {
  native_pick_source: sourceDescriptorSchema.nullable(),
  native_reopen_source: sourceDescriptorSchema.extend({ path: z.string().min(1) }),
  native_release_source: z.null(),
  native_start_comparison: z.object({ jobId: idSchema }),
  native_get_job_status: jobStatusSchema,
  native_cancel_job: z.null(),
  native_abandon_job: z.null(),
  native_release_job: z.null(),
  native_get_comparison_summary: comparisonSummarySchema,
  native_get_diff_page: diffPageSchema,
  native_find_change: nonNegativeIntegerSchema.nullable(),
  native_release_session: z.null(),
  native_list_changes: changeListPageSchema,
  native_start_search: z.object({ searchId: idSchema }),
  native_get_search_status: searchStatusSchema,
  native_cancel_search: z.null(),
  native_release_search: z.null(),
  git_pick_repository: z.string().min(1).nullable(),
  native_save_text: z.object({ path: z.string().min(1) }).nullable(),
  git_open_repository: repositoryInfoSchema,
  git_log: z.array(logEntrySchema),
  git_diff: z.string(),
  // The launch controller reads these with schemas of its own.
  launch_take_request: z.unknown(),
  launch_read_file: z.unknown(),
  launch_report: z.unknown(),
  launch_save_merge: z.unknown(),
  native_ai_key_status: z.object({ saved: z.boolean() }),
  native_ai_key_save: z.null(),
  native_ai_key_delete: z.null(),
  native_ai_anthropic_address: z.object({ url: z.string() }),
  native_ai_anthropic_messages: httpOutcomeSchema,
  native_ai_ollama: httpOutcomeSchema,
  native_ai_cancel: z.null(),
  native_open_link: z.null(),
  native_color_scheme: z.object({ scheme: z.enum(['light', 'dark', 'none']) }),
  native_update_source: z.object({ url: z.string().nullable() }),
  native_update_check: z.union([
    z.object({ available: z.literal(false) }),
    z.object({ available: z.literal(true), version: z.string(), notes: z.string() }),
  ]),
  native_update_install: z.null(),
  native_update_release: z.null(),
  native_relaunch: z.null(),
  native_storage_report: z.object({
    dataFolder: z.string(),
    readOnly: z.boolean(),
    damaged: z.array(
      z.object({
        store: z.enum(['localstorage', 'indexeddb', 'other']),
        path: z.string(),
        database: z.string(),
        kept: z.array(z.string()),
      }),
    ),
  }),
  ...folderCommandResults,
} as const satisfies { [K in NativeCommandName]: z.ZodType };

export type NativeCommandResult<K extends NativeCommandName> = z.infer<
  (typeof nativeCommandResults)[K]
>;

/** The events the native core sends, with their payloads. */
export const nativeEvents = {
  'native-engine://job-status': jobStatusSchema,
  [FOLDER_STATUS_EVENT]: folderSessionStatusSchema,
  'appearance://color-scheme': z.object({ scheme: z.enum(['light', 'dark', 'none']) }),
  'updates://progress': z.object({
    received: nonNegativeIntegerSchema,
    total: nonNegativeIntegerSchema.nullable(),
  }),
} as const satisfies Record<string, z.ZodType>;

export type NativeEventName = keyof typeof nativeEvents;
export type NativeEventPayload<K extends NativeEventName> = z.infer<(typeof nativeEvents)[K]>;
