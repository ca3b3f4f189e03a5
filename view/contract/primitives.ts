import { z } from 'zod';
import { isTimestamp } from './timestamp';

/**
 * A string of `min` to `max` UTF-16 code units. Written by hand because zod's own length checks
 * count code points, and every length limit here is in code units, as `String.length` counts.
 */
export function boundedString(
  min: number,
  max: number,
  messages: { readonly tooShort?: string } = {},
): z.ZodType<string> {
  return z.string().superRefine((value, ctx) => {
    if (value.length < min) {
      ctx.addIssue({ code: 'custom', message: messages.tooShort ?? `${min}文字以上で指定します` });
    } else if (value.length > max) {
      ctx.addIssue({ code: 'custom', message: `${max}文字以下で指定します` });
    }
  });
}

export const identifierSchema = boundedString(1, 512);

/** An identifier whose absence is reported as a missing job id. */
export const jobIdSchema = boundedString(1, 512, { tooShort: 'ジョブIDが必要です' });

export const timestampSchema = z
  .string()
  .refine(isTimestamp, { message: 'ISO 8601形式の日時（Zまたは時差付き）で指定します' });

export const nonNegativeIntegerSchema = z.int().min(0);
export const positiveIntegerSchema = z.int().min(1);
/** Finite, 0 to 1 inclusive. */
export const unitIntervalSchema = z.number().min(0).max(1);
