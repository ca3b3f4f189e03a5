import type { ComparisonSettings, IgnoreSettings } from '../../contract';
import { dateSearch, parseDateFormat, type DateFormat, type DateSearch } from './dateRule';
import { TextIgnorePatternError, TextNormalizationRuleError } from './projectionErrors';

// The rules of a profile, compiled once for both sides: only enabled entries,
// in list order; ignore patterns only when they target the content.

export type CompiledRule =
  | {
      readonly kind: 'regexReplace';
      readonly id: string;
      readonly pattern: RegExp;
      readonly replacement: string;
    }
  | {
      readonly kind: 'literalReplace';
      readonly id: string;
      readonly pattern: RegExp;
      readonly replacement: string;
    }
  | {
      readonly kind: 'unicode';
      readonly id: string;
      readonly form: 'NFC' | 'NFD' | 'NFKC' | 'NFKD';
    }
  | {
      readonly kind: 'date';
      readonly id: string;
      readonly searches: readonly DateSearch[];
      readonly output: DateFormat;
    };

export interface CompiledPattern {
  readonly id: string;
  readonly pattern: RegExp;
}

export interface CompiledProjection {
  readonly rules: readonly CompiledRule[];
  readonly patterns: readonly CompiledPattern[];
  readonly ignore: Omit<IgnoreSettings, 'patterns'>;
}

/** The user's flags with `g` always added and `y` dropped (every match is wanted). */
export function searchFlags(flags: string): string {
  const kept = new Set(flags.replace(/y/g, ''));
  kept.add('g');
  return [...kept].join('');
}

function compileRegExp(pattern: string, flags: string): RegExp | null {
  try {
    return new RegExp(pattern, searchFlags(flags));
  } catch {
    return null;
  }
}

function escapeLiteral(text: string): string {
  return text.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');
}

export function compileProjection(settings: ComparisonSettings): CompiledProjection {
  const rules: CompiledRule[] = [];
  for (const rule of settings.normalizationRules) {
    if (!rule.enabled) continue;
    switch (rule.kind) {
      case 'regexReplace': {
        const pattern = compileRegExp(rule.pattern, rule.flags);
        if (pattern === null) {
          throw new TextNormalizationRuleError(rule.id, 'invalid regular expression');
        }
        rules.push({ kind: rule.kind, id: rule.id, pattern, replacement: rule.replacement });
        break;
      }
      case 'literalReplace': {
        const flags = rule.matchCase ? 'gu' : 'giu';
        const pattern = new RegExp(escapeLiteral(rule.search), flags);
        rules.push({ kind: rule.kind, id: rule.id, pattern, replacement: rule.replacement });
        break;
      }
      case 'unicode':
        rules.push({ kind: rule.kind, id: rule.id, form: rule.form });
        break;
      case 'date': {
        const searches = rule.inputFormats.map((format) =>
          dateSearch(parseDateFormat(format, rule.id)),
        );
        const output = parseDateFormat(rule.outputFormat, rule.id);
        rules.push({ kind: rule.kind, id: rule.id, searches, output });
        break;
      }
    }
  }
  const patterns: CompiledPattern[] = [];
  for (const entry of settings.ignore.patterns) {
    if (!entry.enabled || entry.scope !== 'content') continue;
    const pattern = compileRegExp(entry.pattern, entry.flags);
    if (pattern === null) throw new TextIgnorePatternError(entry.id);
    patterns.push({ id: entry.id, pattern });
  }
  const { whitespace, ignoreCase, ignoreLineEndings, ignoreBlankLines } = settings.ignore;
  return {
    rules,
    patterns,
    ignore: { whitespace, ignoreCase, ignoreLineEndings, ignoreBlankLines },
  };
}
