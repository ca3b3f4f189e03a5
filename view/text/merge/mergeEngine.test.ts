import { describe, expect, it } from 'vitest';
import { mergeJob, readMergeResult } from './mergeEngine';
import { mergedText } from './threeWayMerge';

describe('three-way merge job', () => {
  it('hands a CR LF merge with a conflict across the worker boundary as it is', () => {
    const payload = {
      baseText: 'a\r\nb\r\nc\r\n',
      leftText: 'a\r\nX\r\nc\r\n',
      rightText: 'a\r\nY\r\nc\r\n',
    };
    // What the worker posts is a structured clone of the run's result.
    const posted = structuredClone(mergeJob.run(mergeJob.readPayload(payload), {} as never));
    const result = readMergeResult(posted);
    expect(mergedText(result, new Map())).toBe(
      'a\r\n<<<<<<< 左\r\nX\r\n||||||| 共通祖先\r\nb\r\n=======\r\nY\r\n>>>>>>> 右\r\nc\r\n',
    );
  });

  it('refuses a result without the break of its conflict markers', () => {
    const posted = structuredClone(
      mergeJob.run(
        mergeJob.readPayload({ baseText: 'a\n', leftText: 'b\n', rightText: 'c\n' }),
        {} as never,
      ),
    ) as unknown as { hunks: { markerBreak?: string }[] };
    delete posted.hunks[0]!.markerBreak;
    expect(() => readMergeResult(posted)).toThrow('merge result is malformed');
  });
});
