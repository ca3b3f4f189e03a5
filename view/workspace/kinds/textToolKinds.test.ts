import { describe, expect, it } from 'vitest';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { kindOf } from './registry';
import { comparedTexts } from './structuredTexts';
import { textDiffRequest } from './textDiffJob';

const pair = (
  left: [string, string],
  right: [string, string],
  over: Partial<ComparisonWorkspace> = {},
): ComparisonWorkspace => ({
  ...createDefaultWorkspace(),
  leftFile: { filename: left[0], content: left[1] },
  rightFile: { filename: right[0], content: right[1] },
  inputStage: 'results',
  ...over,
});

describe('routing of the text tools', () => {
  it.each([
    [['a.md', '# a'], ['b.MARKDOWN', '# b'], 'markdown'],
    [['a.md', '# a'], ['b.txt', 'b'], 'text'],
    [['a.json', '{}'], ['b.txt', '{}'], 'structured'],
    [['a.yml', 'a: 1'], ['b.yaml', 'a: 2'], 'structured'],
    [['data.txt', '{}'], ['data2.txt', '{}'], 'text'],
    [['fix.patch', '--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n'], ['', ''], 'patch'],
  ] as const)('sends %j and %j to %s', (left, right, id) => {
    expect(kindOf(pair([...left], [...right])).id).toBe(id);
  });

  it('sends texts in mode merge to the merge', () => {
    expect(kindOf(pair(['a.txt', 'a'], ['b.txt', 'b'], { mainTab: 'merge' })).id).toBe('merge');
  });
});

describe('the texts the text diff compares', () => {
  const left: [string, string] = ['l.json', '{"b":1,"a":2}'];
  const right: [string, string] = ['r.json', '{"a":2,"b":1}'];

  it('are the canonical forms only with the option on and the comparison started', () => {
    const on = pair(left, right, { structuredDiff: true });
    expect(comparedTexts(on).left).toBe(comparedTexts(on).right);
    expect(textDiffRequest(on)?.leftText).toBe('{\n  "a": 2,\n  "b": 1\n}\n');
    expect(comparedTexts(pair(left, right)).left).toBe('{"b":1,"a":2}');
    expect(
      comparedTexts(pair(left, right, { structuredDiff: true, inputStage: 'editing' })).left,
    ).toBe('{"b":1,"a":2}');
  });

  it('leave a malformed side and a side not named as JSON as they are', () => {
    const w = pair(['l.json', '{"b":'], ['data.txt', '{"b":1,"a":2}'], { structuredDiff: true });
    expect(comparedTexts(w)).toEqual({ left: '{"b":', right: '{"b":1,"a":2}' });
  });
});
