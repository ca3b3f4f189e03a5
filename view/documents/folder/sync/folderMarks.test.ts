import { describe, expect, it } from 'vitest';
import { markedPlaces, NO_MARKS, pickPlace } from './folderMarks';

const plain = { shift: false, ctrl: false };

describe('folder marks', () => {
  it('marks one, adds with Ctrl, runs with Shift from the anchor', () => {
    let marks = pickPlace(NO_MARKS, 'L', 3, plain);
    expect(markedPlaces(marks, 'L', 3)).toEqual([3]);
    marks = pickPlace(marks, 'L', 6, { shift: true, ctrl: false });
    expect(markedPlaces(marks, 'L', 6)).toEqual([3, 4, 5, 6]);
    marks = pickPlace(marks, 'L', 1, { shift: true, ctrl: false });
    expect(markedPlaces(marks, 'L', 1)).toEqual([1, 2, 3]);
    marks = pickPlace(marks, 'L', 9, { shift: false, ctrl: true });
    expect(markedPlaces(marks, 'L', 9)).toEqual([1, 2, 3, 9]);
    marks = pickPlace(marks, 'L', 2, { shift: false, ctrl: true });
    expect(markedPlaces(marks, 'L', 2)).toEqual([1, 3, 9]);
  });

  it('forgets the marks of another listing and falls back to the selected row', () => {
    const marks = pickPlace(NO_MARKS, 'L', 3, { shift: false, ctrl: true });
    expect(markedPlaces(marks, 'other', 7)).toEqual([7]);
    expect(markedPlaces(NO_MARKS, 'L', null)).toEqual([]);
    const fresh = pickPlace(marks, 'other', 5, { shift: true, ctrl: false });
    expect(markedPlaces(fresh, 'other', 5)).toEqual([5]);
  });
});
