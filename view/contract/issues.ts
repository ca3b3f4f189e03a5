import { z } from 'zod';

/** One step of a path into a record: a key or an array index. */
export type PathSegment = string | number;

/** One broken rule of a record: where it is (`progress.completedUnits`, `inputs[1].side`) and why. */
export interface ContractIssue {
  readonly path: string;
  readonly message: string;
}

export type ParseResult<T> =
  | { readonly ok: true; readonly value: T }
  | { readonly ok: false; readonly issues: readonly ContractIssue[] };

/** Writes a path as keys joined by dots and indices in brackets; the record itself is "". */
export function formatPath(segments: readonly PathSegment[]): string {
  let text = '';
  for (const segment of segments) {
    if (typeof segment === 'number') text += `[${segment}]`;
    else text += text === '' ? segment : `.${segment}`;
  }
  return text;
}

/** Collects the broken record rules of one record, with paths relative to where it sits. */
export class RuleContext {
  private constructor(
    private readonly sink: { segments: PathSegment[]; message: string }[],
    private readonly base: readonly PathSegment[],
  ) {}

  static root(): RuleContext {
    return new RuleContext([], []);
  }

  /** A context for a nested record at `segments` below this one. */
  at(...segments: PathSegment[]): RuleContext {
    return new RuleContext(this.sink, [...this.base, ...segments]);
  }

  issue(segments: readonly PathSegment[], message: string): void {
    this.sink.push({ segments: [...this.base, ...segments], message });
  }

  get collected(): readonly { segments: PathSegment[]; message: string }[] {
    return this.sink;
  }
}

/** Raised by the `expect…` helpers and by functions that build records they must not get wrong. */
export class ContractValidationError extends Error {
  override readonly name = 'ContractValidationError';
  constructor(
    readonly record: string,
    readonly issues: readonly ContractIssue[],
  ) {
    super(
      `${record} is invalid: ` +
        issues
          .map((issue) => `${issue.path === '' ? '(record)' : issue.path}: ${issue.message}`)
          .join('; '),
    );
  }
}

export function unwrap<T>(record: string, result: ParseResult<T>): T {
  if (result.ok) return result.value;
  throw new ContractValidationError(record, result.issues);
}

// The wording of structural issues is ours; record rules carry their own messages.
const typeNames: Record<string, string> = {
  string: '文字列',
  number: '有限の数値',
  int: '整数',
  boolean: '真偽値',
  object: 'オブジェクト',
  array: '配列',
  null: 'null',
};

function sizeUnit(origin: string | undefined): string {
  if (origin === 'string') return '文字';
  if (origin === 'array' || origin === 'set') return '件';
  return '';
}

const structuralErrorMap: z.core.$ZodErrorMap = (issue) => {
  switch (issue.code) {
    case 'invalid_type':
      if (issue.input === undefined) return '必須の項目です';
      return `${typeNames[issue.expected] ?? issue.expected}で指定します`;
    case 'too_small': {
      const unit = sizeUnit(issue.origin);
      const bound = String(issue.minimum);
      if (unit === '')
        return issue.inclusive ? `${bound}以上で指定します` : `${bound}より大きい値で指定します`;
      return `${bound}${unit}以上で指定します`;
    }
    case 'too_big': {
      const unit = sizeUnit(issue.origin);
      const bound = String(issue.maximum);
      if (unit === '')
        return issue.inclusive ? `${bound}以下で指定します` : `${bound}未満で指定します`;
      return `${bound}${unit}以下で指定します`;
    }
    case 'invalid_value':
      return `次のいずれかで指定します: ${issue.values.map((value) => JSON.stringify(value)).join('、')}`;
    case 'invalid_union':
      return '種類が正しくありません';
    case 'invalid_format':
      return '形式が正しくありません';
    case 'not_multiple_of':
      return '値が正しくありません';
    default:
      return undefined;
  }
};

/** Converts zod's issues into ours: one issue per unknown key, at that key. */
function structuralIssues(error: z.ZodError): { segments: PathSegment[]; message: string }[] {
  const issues: { segments: PathSegment[]; message: string }[] = [];
  for (const issue of error.issues) {
    const segments = issue.path.filter((segment) => typeof segment !== 'symbol');
    if (issue.code === 'unrecognized_keys') {
      for (const key of issue.keys) {
        issues.push({
          segments: [...segments, key],
          message: '定義されていないキーは指定できません',
        });
      }
    } else {
      issues.push({ segments, message: issue.message });
    }
  }
  return issues;
}

/**
 * A closed record: its structure (types, lengths, enumerations, unknown keys) and its record
 * rules. Rules run only on a structurally valid value, and all of them are reported.
 */
export interface RecordContract<T> {
  readonly name: string;
  readonly structure: z.ZodType<T>;
  readonly rules: (value: T, context: RuleContext) => void;
  /** The full check as a zod schema, to use inside other schemas. */
  readonly schema: z.ZodType<T, unknown>;
  parse(input: unknown): ParseResult<T>;
  /** Parses or throws `ContractValidationError`. */
  expect(input: unknown): T;
}

export function checkRecord<T>(
  structure: z.ZodType<T>,
  rules: (value: T, context: RuleContext) => void,
  input: unknown,
): { ok: true; value: T } | { ok: false; issues: { segments: PathSegment[]; message: string }[] } {
  const parsed = structure.safeParse(input, { error: structuralErrorMap });
  if (!parsed.success) return { ok: false, issues: structuralIssues(parsed.error) };
  const context = RuleContext.root();
  rules(parsed.data, context);
  if (context.collected.length > 0) return { ok: false, issues: [...context.collected] };
  return { ok: true, value: parsed.data };
}

export function defineRecord<T>(
  name: string,
  structure: z.ZodType<T>,
  rules: (value: T, context: RuleContext) => void,
): RecordContract<T> {
  const parse = (input: unknown): ParseResult<T> => {
    const checked = checkRecord(structure, rules, input);
    if (checked.ok) return checked;
    return {
      ok: false,
      issues: checked.issues.map((issue) => ({
        path: formatPath(issue.segments),
        message: issue.message,
      })),
    };
  };
  const schema = z.unknown().transform((input, ctx): T => {
    const checked = checkRecord(structure, rules, input);
    if (checked.ok) return checked.value;
    for (const issue of checked.issues) {
      ctx.addIssue({ code: 'custom', message: issue.message, path: issue.segments });
    }
    return z.NEVER;
  });
  return {
    name,
    structure,
    rules,
    schema,
    parse,
    expect: (input) => unwrap(name, parse(input)),
  };
}

/** Reports `message` once on `segments` when `values` holds a repeat. */
export function reportRepeats(
  context: RuleContext,
  segments: readonly PathSegment[],
  values: readonly unknown[],
  message: string,
): void {
  if (new Set(values).size !== values.length) context.issue(segments, message);
}
