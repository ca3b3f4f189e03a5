// Putting the keyboard somewhere once the page has drawn what was asked
// for. The frame can come late on a busy machine, and by then the user (or
// the tab strip on their behalf) may have put the keyboard elsewhere: a
// late request then gives way, and acts only where the keyboard is still
// where it was asked from, or nowhere at all.

export type FrameScheduler = (run: () => void) => unknown;

const nextFrame: FrameScheduler = (run) => requestAnimationFrame(run);

export function focusWhenDrawn(
  find: () => HTMLElement | null | undefined,
  schedule: FrameScheduler = nextFrame,
): void {
  const askedFrom = document.activeElement;
  schedule(() => {
    const now = document.activeElement;
    const moved = now !== askedFrom && now !== null && now !== document.body;
    if (moved) return;
    find()?.focus();
  });
}
