import type { ErrorCategory } from './enums';

export interface FailureClassification {
  readonly category: ErrorCategory;
  readonly retryable: boolean;
}

interface FailureRule extends FailureClassification {
  readonly matches: (text: string) => boolean;
}

function containsAny(...needles: string[]): (text: string) => boolean {
  const lowered = needles.map((needle) => needle.toLowerCase());
  return (text) => lowered.some((needle) => text.includes(needle));
}

// Checked in order; the first match wins, so the more specific causes come first.
const FAILURE_RULES: readonly FailureRule[] = [
  {
    matches: containsAny('権限', 'permission', 'denied', '開けません'),
    category: 'permission',
    retryable: false,
  },
  {
    matches: containsAny('安全上限', '上限', 'too large', 'out of memory', 'メモリ', '容量'),
    category: 'resourceLimit',
    retryable: false,
  },
  {
    matches: containsAny(
      '破損',
      '壊れ',
      '解析でき',
      'decode',
      'encoding',
      'エンコーディング',
      'utf8',
      'utf-8',
    ),
    category: 'corrupt',
    retryable: false,
  },
  {
    matches: containsAny('未対応', 'バイナリ', 'テキスト比較できません', 'unsupported'),
    category: 'unsupported',
    retryable: false,
  },
  {
    matches: (text) =>
      containsAny('ハンドル', '入力', '選び直')(text) || /source[\s\S]*not found/.test(text),
    category: 'input',
    retryable: false,
  },
  {
    matches: containsAny('ネットワーク', '通信', '接続', 'network', 'connection'),
    category: 'network',
    retryable: true,
  },
  {
    matches: containsAny(
      '一時的',
      '同時に実行',
      'busy',
      'timeout',
      'timed out',
      'タイムアウト',
      'ロック',
    ),
    category: 'engine',
    retryable: true,
  },
];

/** Guesses the category of a failure from its text (case-insensitive); unknown texts are engine faults. */
export function classifyFailureMessage(text: string): FailureClassification {
  const lowered = text.toLowerCase();
  for (const rule of FAILURE_RULES) {
    if (rule.matches(lowered)) return { category: rule.category, retryable: rule.retryable };
  }
  return { category: 'engine', retryable: false };
}
