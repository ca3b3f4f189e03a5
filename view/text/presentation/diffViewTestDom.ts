// The layout a browser gives the diff view, for tests in a document without
// one: the panes get a viewport and a scroll range, and the canvas stays quiet.

export const TEST_VIEWPORT_PX = 560;

export function installPaneGeometry(): void {
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains('kv-diff-pane') ? TEST_VIEWPORT_PX : 0;
    },
  });
  Object.defineProperty(HTMLElement.prototype, 'scrollHeight', {
    configurable: true,
    get(this: HTMLElement) {
      const table = this.firstElementChild as HTMLElement | null;
      return table ? Number.parseFloat(table.style.height) || 0 : 0;
    },
  });
  HTMLCanvasElement.prototype.getContext = (() =>
    null) as typeof HTMLCanvasElement.prototype.getContext;
}
