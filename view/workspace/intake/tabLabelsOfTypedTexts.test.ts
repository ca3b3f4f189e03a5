import { describe, expect, it } from 'vitest';
import { changeInputText } from './inputActions';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createSessionTabs } from '../model/sessionTabs';
import { firstLineLabel, tabLabel } from '../model/tabLabels';

function labelOf(workspace: ComparisonWorkspace): string {
  return tabLabel(createSessionTabs('t1', workspace), 't1');
}

function typed(left: string, right: string): ComparisonWorkspace {
  return changeInputText(changeInputText(createDefaultWorkspace(), 'left', left), 'right', right);
}

describe('tab labels of pasted texts', () => {
  it.each([
    ['the first line', 'alpha\nbeta', 'alpha'],
    [
      'the first non-blank line, white space collapsed',
      '\n  \n  int   main()\t{\n',
      'int main() {',
    ],
    ['a line of exactly 48 characters as it is', 'x'.repeat(48), 'x'.repeat(48)],
    ['a longer line cut to 47 characters and an ellipsis', 'y'.repeat(49), `${'y'.repeat(47)}…`],
    ['characters, not code units', '𠮷'.repeat(50), `${'𠮷'.repeat(47)}…`],
    ['nothing for a blank text', ' \n\t\n', ''],
  ])('takes %s', (_, text, label) => {
    expect(firstLineLabel(text)).toBe(label);
  });

  it('names two pasted comparisons by their texts, so their tabs differ', () => {
    expect(labelOf(typed('# 設計メモ\n本文', '# 設計メモ（改訂）\n本文'))).toBe(
      '# 設計メモ ↔ # 設計メモ（改訂）',
    );
    expect(labelOf(typed('同じ見出し\na', '同じ見出し\nb'))).toBe('同じ見出し');
  });

  it('keeps file names, and the placeholder name of a blank text', () => {
    const files: ComparisonWorkspace = {
      ...createDefaultWorkspace(),
      leftFile: {
        content: 'a\n',
        filename: '変更前.txt',
        sourceMetadata: { name: '変更前.txt', sizeBytes: 2, modifiedAt: null, picker: 'web' },
      },
      rightFile: { content: 'b\n', filename: 'b.txt', edited: true },
    };
    expect(labelOf(files)).toBe('変更前.txt ↔ b.txt');
    expect(labelOf(typed('\n', 'text'))).toBe('変更前.txt ↔ text');
  });
});
