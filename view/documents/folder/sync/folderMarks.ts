// The rows marked for an action, by their place in the listing: a plain click
// marks one, Ctrl adds or removes one, Shift marks the run from the anchor.
// Places, not row ids, because a Shift run may reach rows not read yet; the
// ids are read from the engine when the action is planned.

export interface FolderMarks {
  /** The listing the places belong to; marks of another listing are void. */
  readonly listing: string;
  readonly anchor: number | null;
  readonly places: ReadonlySet<number>;
}

export const NO_MARKS: FolderMarks = { listing: '', anchor: null, places: new Set() };

export interface PickKeys {
  readonly shift: boolean;
  readonly ctrl: boolean;
}

const MAX_MARKED = 100_000;

export function pickPlace(
  marks: FolderMarks,
  listing: string,
  place: number,
  keys: PickKeys,
): FolderMarks {
  const current = marks.listing === listing ? marks : { ...NO_MARKS, listing };
  if (keys.shift && current.anchor !== null) {
    const from = Math.min(current.anchor, place);
    const to = Math.min(Math.max(current.anchor, place), from + MAX_MARKED - 1);
    const places = new Set(keys.ctrl ? current.places : []);
    for (let at = from; at <= to; at++) places.add(at);
    return { listing, anchor: current.anchor, places };
  }
  if (keys.ctrl) {
    const places = new Set(current.places);
    if (places.has(place)) places.delete(place);
    else places.add(place);
    return { listing, anchor: place, places };
  }
  return { listing, anchor: place, places: new Set([place]) };
}

/** The marked places of this listing, or the selected one when none are marked. */
export function markedPlaces(
  marks: FolderMarks,
  listing: string,
  selected: number | null,
): number[] {
  if (marks.listing === listing && marks.places.size > 0) {
    return [...marks.places].sort((a, b) => a - b);
  }
  return selected === null ? [] : [selected];
}
