import { z } from 'zod';
import { CanonicalJsonError, canonicalJson } from './canonicalJson';

export type JsonValue =
  string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };
export type JsonObject = { [key: string]: JsonValue };

/** Why `value` is not JSON (with the path inside it), or null when it is. */
function jsonProblem(value: unknown): CanonicalJsonError | null {
  try {
    canonicalJson(value);
    return null;
  } catch (error) {
    if (error instanceof CanonicalJsonError) return error;
    throw error;
  }
}

function reportJsonProblem(value: unknown, ctx: z.RefinementCtx): void {
  const problem = jsonProblem(value);
  if (problem !== null) {
    ctx.addIssue({
      code: 'custom',
      message: `JSON値ではありません (${problem.reason})`,
      path: [...problem.segments],
    });
  }
}

/**
 * Any JSON value. It is checked the same way canonical JSON writes it (finite numbers, plain
 * objects, no holes or cycles) and passed through as it is, so keys such as `__proto__` survive.
 */
export const jsonValueSchema: z.ZodType<JsonValue> = z
  .custom<JsonValue>(() => true)
  .superRefine((value, ctx) => reportJsonProblem(value, ctx));

export function isPlainJsonObject(value: unknown): value is JsonObject {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const prototype: unknown = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

/** A JSON object: every `extensions`, `details` and `metadata` field. */
export const jsonObjectSchema: z.ZodType<JsonObject> = z
  .custom<JsonObject>(() => true)
  .superRefine((value, ctx) => {
    if (!isPlainJsonObject(value)) {
      ctx.addIssue({ code: 'custom', message: 'JSONオブジェクトで指定します' });
      return;
    }
    reportJsonProblem(value, ctx);
  });

/**
 * An object of strings keyed by strings, both within the given lengths. Built by hand because
 * zod's record drops a `__proto__` key, which would change what gets hashed.
 */
export function boundedStringMapSchema(
  minLength: number,
  maxLength: number,
): z.ZodType<Record<string, string>> {
  return z
    .custom<Record<string, string>>(() => true)
    .superRefine((value, ctx) => {
      if (!isPlainJsonObject(value)) {
        ctx.addIssue({ code: 'custom', message: 'JSONオブジェクトで指定します' });
        return;
      }
      const problem = jsonProblem(value);
      if (problem !== null) {
        ctx.addIssue({
          code: 'custom',
          message: `JSON値ではありません (${problem.reason})`,
          path: [...problem.segments],
        });
        return;
      }
      for (const [key, item] of Object.entries(value)) {
        if (key.length < minLength || key.length > maxLength) {
          ctx.addIssue({
            code: 'custom',
            message: `キーは${minLength}〜${maxLength}文字で指定します`,
            path: [key],
          });
        }
        if (typeof item !== 'string') {
          ctx.addIssue({ code: 'custom', message: '文字列で指定します', path: [key] });
        } else if (item.length < minLength || item.length > maxLength) {
          ctx.addIssue({
            code: 'custom',
            message: `${minLength}〜${maxLength}文字で指定します`,
            path: [key],
          });
        }
      }
    });
}

/** A canonical copy of `value` as plain JSON; throws `CanonicalJsonError` for anything else. */
export function toJsonValue(value: unknown): JsonValue {
  return JSON.parse(canonicalJson(value)) as JsonValue;
}
