// Mermaid, loaded as its own chunk the first time diagrams are switched on,
// draws each diagram holder of a rendered pane. Zoom runs from 0.5 to 3 in
// steps of 0.1.

export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 3;
export const ZOOM_STEP = 0.1;

export function stepZoom(zoom: number, direction: 1 | -1): number {
  const next = Math.round((zoom + direction * ZOOM_STEP) * 10) / 10;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, next));
}

interface MermaidApi {
  initialize(config: Record<string, unknown>): void;
  render(id: string, text: string): Promise<{ svg: string }>;
}

let loading: Promise<MermaidApi> | null = null;

export function loadMermaid(): Promise<MermaidApi> {
  loading ??= import('mermaid').then((module) => {
    const mermaid = module.default as unknown as MermaidApi;
    // Strict: no script, no HTML labels, no clicks that run code.
    mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: 'dark' });
    return mermaid;
  });
  return loading;
}

let nextId = 0;

/** Draws every holder below `root` from its source; a diagram that fails says so in its holder. */
export async function drawDiagrams(root: HTMLElement, diagrams: readonly string[]): Promise<void> {
  const holders = [...root.querySelectorAll<HTMLElement>('[data-kv-mermaid]')];
  if (holders.length === 0) return;
  const mermaid = await loadMermaid();
  for (const holder of holders) {
    const source = diagrams[Number(holder.dataset.kvMermaid)];
    if (source === undefined || !holder.isConnected) continue;
    try {
      nextId += 1;
      const { svg } = await mermaid.render(`kv-mermaid-${nextId}`, source);
      holder.dataset.zoom = '1';
      holder.innerHTML =
        '<div class="kv-md-zoom-bar">' +
        '<button type="button" data-kv-zoom="-1" aria-label="縮小">−</button>' +
        '<span class="kv-md-zoom-value">100%</span>' +
        '<button type="button" data-kv-zoom="1" aria-label="拡大">+</button>' +
        '</div>' +
        `<div class="kv-md-diagram" style="--kv-md-zoom: 1">${svg}</div>`;
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      holder.classList.add('is-failed');
      holder.replaceChildren();
      const text = document.createElement('p');
      text.className = 'kv-md-mermaid-error';
      text.textContent = `Mermaid 図を描画できませんでした: ${message}`;
      const code = document.createElement('pre');
      code.textContent = source;
      holder.append(text, code);
    }
  }
}

/** Handles a click on a zoom button inside a pane; true when it was one. */
export function handleZoomClick(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const button = target.closest<HTMLElement>('[data-kv-zoom]');
  const holder = button?.closest<HTMLElement>('[data-kv-mermaid]');
  if (!button || !holder) return false;
  const zoom = stepZoom(
    Number(holder.dataset.zoom ?? '1'),
    button.dataset.kvZoom === '-1' ? -1 : 1,
  );
  holder.dataset.zoom = String(zoom);
  holder
    .querySelector<HTMLElement>('.kv-md-diagram')
    ?.style.setProperty('--kv-md-zoom', String(zoom));
  const value = holder.querySelector('.kv-md-zoom-value');
  if (value) value.textContent = `${Math.round(zoom * 100)}%`;
  return true;
}
