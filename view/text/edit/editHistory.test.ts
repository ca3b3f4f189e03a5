import { describe, expect, it } from 'vitest';
import { diffTextPlain } from '../plainDiff';
import { changeBlocks } from './changeBlocks';
import { applyReplacement, copyAllChanges, copyChange } from './copyChange';
import {
  applySplice,
  EMPTY_HISTORY,
  recordEdit,
  redoStep,
  spliceBetween,
  undoStep,
  type EditHistory,
} from './editHistory';

describe('the edit history', () => {
  it.each([
    ['', 'abc'],
    ['abc', ''],
    ['abc', 'abXc'],
    ['a\r\nb\r\n', 'a\r\nb\r\nc\r\n'],
    ['x😀y', 'x😁y'],
    ['aaaa', 'aa'],
  ])('splices %j into %j and back', (before, after) => {
    const s = spliceBetween(before, after)!;
    expect(applySplice(before, s)).toBe(after);
    expect(applySplice(after, { at: s.at, removed: s.inserted, inserted: s.removed })).toBe(before);
  });

  it('keeps a surrogate pair whole in the changed part', () => {
    const s = spliceBetween('x😀y', 'x😁y')!;
    expect(s.removed).toBe('😀');
    expect(s.inserted).toBe('😁');
  });

  it('undoes typing and copied changes on both sides back to the original bytes', () => {
    const left = 'a\r\nB\r\nc\r\nD\r\n';
    const right = 'a\r\nb\r\nc\r\nd\r\n';
    let texts = { left, right };
    let history: EditHistory = EMPTY_HISTORY;
    const step = (side: 'left' | 'right', next: string) => {
      history = recordEdit(history, side, texts[side], next);
      texts = { ...texts, [side]: next };
    };
    // Take one change to the right, type on the left, then take all to the left.
    const blocks = changeBlocks(diffTextPlain(texts.left, texts.right, false).lines);
    step('right', applyReplacement(texts.right, copyChange(texts, blocks[0]!, 'toRight')));
    step('left', texts.left.replace('c', 'typed'));
    const again = changeBlocks(diffTextPlain(texts.left, texts.right, false).lines);
    step('left', copyAllChanges(texts, again, 'toLeft'));
    expect(texts.left).toBe(texts.right);

    const seen: string[] = [];
    for (;;) {
      const back = undoStep(history, texts);
      if (!back) break;
      seen.push(back.side);
      ({ history, texts } = back);
    }
    expect(seen).toEqual(['left', 'left', 'right']);
    expect(texts).toEqual({ left, right });

    // And forward again to where the edits ended.
    for (;;) {
      const forward = redoStep(history, texts);
      if (!forward) break;
      ({ history, texts } = forward);
    }
    expect(texts.left).toBe(texts.right);
    expect(history.redo).toEqual([]);
  });

  it('drops the redo steps once a new edit is made', () => {
    let history = recordEdit(EMPTY_HISTORY, 'left', 'a', 'ab');
    const back = undoStep(history, { left: 'ab', right: '' })!;
    history = recordEdit(back.history, 'left', 'a', 'ac');
    expect(history.redo).toEqual([]);
    expect(history.undo).toHaveLength(1);
  });

  it('refuses a step whose text was changed outside the history', () => {
    const history = recordEdit(EMPTY_HISTORY, 'right', 'abc', 'abXc');
    expect(undoStep(history, { left: '', right: 'reloaded' })).toBeNull();
  });

  it('records nothing for an edit that changes nothing', () => {
    expect(recordEdit(EMPTY_HISTORY, 'left', 'same', 'same')).toBe(EMPTY_HISTORY);
  });
});
