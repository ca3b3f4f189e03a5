// A unified-diff patch shown on its own: the list of its files and the rows
// of the chosen file in the diff view, or a clear message when the patch
// cannot be read.

import {
  ArrowRightLeft,
  Binary,
  Copy,
  FileMinus,
  FilePen,
  FilePlus,
  TriangleAlert,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { DiffView } from '../presentation/DiffView';
import { DEFAULT_DIFF_VIEW_OPTIONS, type DiffViewOptions } from '../presentation/viewOptions';
import type { Side } from '../presentation/diffSides';
import {
  buildPatchOutline,
  fileNode,
  findOutlineTarget,
  hunkNodeId,
  patchSummary,
  STATUS_LABELS,
  type PatchFileNode,
} from './patchOutline';
import {
  usePatchPublishing,
  useInnerDiffView,
  type PatchResultsPublisher,
} from './patchPublishing';
import {
  PatchParseError,
  type ParsedPatch,
  type PatchFile,
  type PatchFileStatus,
} from './patchTypes';
import { contentlessNotes } from './contentlessFile';
import { readPatch } from './readPatch';
import './patchView.css';

export const PASTED_PATCH_TITLE = '貼り付けたパッチ';

export interface PatchViewProps {
  readonly text: string;
  /** The patch's file name; null for a pasted patch. */
  readonly title: string | null;
  /** The tab's results store: the view publishes its outline and summary there. */
  readonly results?: PatchResultsPublisher;
  /** False while the tab's panel is hidden. */
  readonly active?: boolean;
}

const STATUS_ICONS: Readonly<Record<PatchFileStatus, LucideIcon>> = {
  modified: FilePen,
  added: FilePlus,
  deleted: FileMinus,
  renamed: ArrowRightLeft,
  copied: Copy,
  binary: Binary,
};

type ReadResult =
  | { readonly kind: 'read'; readonly patch: ParsedPatch }
  | { readonly kind: 'failed'; readonly message: string };

function read(text: string): ReadResult {
  try {
    return { kind: 'read', patch: readPatch(text) };
  } catch (error) {
    if (error instanceof PatchParseError) return { kind: 'failed', message: error.message };
    return { kind: 'failed', message: 'パッチの形式を解釈できませんでした。' };
  }
}

// Outline revisions tell the side panels one read of a patch from the next.
const revisions = new WeakMap<ParsedPatch, number>();
let lastRevision = 0;
function revisionOf(patch: ParsedPatch): number {
  let revision = revisions.get(patch);
  if (revision === undefined) {
    lastRevision += 1;
    revision = lastRevision;
    revisions.set(patch, revision);
  }
  return revision;
}

export function PatchView(props: PatchViewProps) {
  const { text, results, active = true } = props;
  const title = props.title ?? PASTED_PATCH_TITLE;
  const outcome = useMemo(() => read(text), [text]);
  const patch = outcome.kind === 'read' ? outcome.patch : null;

  const [selection, setSelection] = useState({ patch, index: 0 });
  const selectedIndex = selection.patch === patch ? selection.index : 0;
  if (selection.patch !== patch) setSelection({ patch, index: 0 });
  const select = (index: number) => setSelection({ patch, index });
  const file = patch?.files[selectedIndex] ?? null;
  const notes = file === null ? null : contentlessNotes(file);

  const [options, setOptions] = useState<DiffViewOptions>(DEFAULT_DIFF_VIEW_OPTIONS);
  const inner = useInnerDiffView(results);

  // A hunk chosen in the outline waits for its file's rows to be on screen.
  const pendingReveal = useRef<{ side: Side; line: number } | null>(null);
  useEffect(() => {
    const pending = pendingReveal.current;
    if (pending !== null && inner.reveal(pending.side, pending.line)) pendingReveal.current = null;
  });

  const activeId =
    file === null
      ? null
      : inner.activeHunkId !== null && !file.isBinary
        ? hunkNodeId(file.id, inner.activeHunkId)
        : file.id;
  const nodes = useOutlineNodes(patch);
  const baseOutline = useMemo(
    () =>
      patch !== null && nodes !== null && nodes.patch === patch
        ? buildPatchOutline(patch, revisionOf(patch), null, nodes.nodes)
        : null,
    [patch, nodes],
  );
  const outline = useMemo(
    () => (baseOutline === null ? null : { ...baseOutline, activeId }),
    [baseOutline, activeId],
  );
  const summary = useMemo(() => (patch === null ? null : patchSummary(patch)), [patch]);
  usePatchPublishing(results, outline, summary, (id) => {
    if (outline === null) return;
    const target = findOutlineTarget(outline, id);
    if (target === null) return;
    select(target.fileIndex);
    if (target.hunk !== null) {
      pendingReveal.current = { side: target.hunk.location.side, line: target.hunk.location.line };
    }
  });

  if (outcome.kind === 'failed') {
    return (
      <div className="kv-patch-view kv-patch-view--message" role="alert">
        <TriangleAlert size={28} aria-hidden="true" className="kv-patch-message-icon" />
        <p className="kv-patch-message-title">パッチを読み取れませんでした</p>
        <p className="kv-patch-message-text">{outcome.message}</p>
        <p className="kv-patch-message-hint">
          unified diff 形式（--- / +++ の行と @@ で始まるハンク）になっているか確認してください。
        </p>
      </div>
    );
  }
  if (patch === null || patch.files.length === 0) {
    return (
      <div className="kv-patch-view kv-patch-view--message" role="status">
        <p className="kv-patch-message-title">パッチに読み取れる差分がありませんでした。</p>
      </div>
    );
  }

  return (
    <div className="kv-patch-view">
      <aside className="kv-patch-files" aria-label="パッチのファイル一覧">
        <header className="kv-patch-files-header">
          <p className="kv-patch-title" title={title}>
            {title}
          </p>
          <p className="kv-patch-totals">
            <span>{patch.totals.files} ファイル</span>
            <span className="kv-patch-added">+{patch.totals.added}</span>
            <span className="kv-patch-removed">−{patch.totals.removed}</span>
          </p>
        </header>
        <ul className="kv-patch-file-list" role="listbox" aria-label="ファイル">
          {patch.files.map((entry, index) => (
            <PatchFileEntry
              key={entry.id}
              file={entry}
              selected={index === selectedIndex}
              onSelect={() => select(index)}
            />
          ))}
        </ul>
      </aside>
      <section className="kv-patch-body">
        {file !== null && file.isBinary ? (
          <div className="kv-patch-binary" role="status">
            <Binary size={28} aria-hidden="true" />
            <p className="kv-patch-message-title">{file.displayPath} はバイナリファイルです。</p>
            <p className="kv-patch-message-text">
              パッチには変更後の内容が含まれていないため、差分を表示できません。
            </p>
          </div>
        ) : file !== null && notes !== null ? (
          <div className="kv-patch-binary" role="status">
            <p className="kv-patch-message-title">{file.displayPath}</p>
            {notes.map((note) => (
              <p key={note} className="kv-patch-message-text">
                {note}
              </p>
            ))}
          </div>
        ) : (
          file !== null && (
            <DiffView
              result={file.diff}
              leftName={file.oldPath || file.displayPath}
              rightName={file.newPath || file.displayPath}
              filesLoaded
              active={active}
              results={inner.publisher}
              options={options}
              onOptionsChange={setOptions}
            />
          )
        )}
      </section>
    </div>
  );
}

// The whole outline needs every file's rows. It is built after the first
// paint, a slice of files at a time, so that a large patch keeps the window
// responsive while its file list is already on screen.
const OUTLINE_SLICE_MS = 12;

function useOutlineNodes(
  patch: ParsedPatch | null,
): { readonly patch: ParsedPatch; readonly nodes: readonly PatchFileNode[] } | null {
  const [built, setBuilt] = useState<{ patch: ParsedPatch; nodes: PatchFileNode[] } | null>(null);
  useEffect(() => {
    if (patch === null) return;
    const nodes: PatchFileNode[] = [];
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const until = performance.now() + OUTLINE_SLICE_MS;
      while (nodes.length < patch.files.length && performance.now() < until) {
        nodes.push(fileNode(patch.files[nodes.length]!));
      }
      if (nodes.length < patch.files.length) timer = setTimeout(step, 0);
      else setBuilt({ patch, nodes });
    };
    timer = setTimeout(step, 0);
    return () => clearTimeout(timer);
  }, [patch]);
  return built;
}

function PatchFileEntry(props: { file: PatchFile; selected: boolean; onSelect: () => void }) {
  const { file, selected } = props;
  const Icon = STATUS_ICONS[file.status];
  const label = STATUS_LABELS[file.status];
  return (
    <li role="option" aria-selected={selected}>
      <button
        type="button"
        className={`kv-patch-file kv-patch-file--${file.status}${selected ? ' is-selected' : ''}`}
        title={`${label}: ${file.displayPath}`}
        onClick={props.onSelect}
      >
        <Icon size={15} aria-hidden="true" className="kv-patch-file-icon" />
        <span className="kv-patch-file-path">{file.displayPath}</span>
        {file.isBinary ? (
          <span className="kv-patch-file-counts kv-patch-bin">bin</span>
        ) : (
          <span className="kv-patch-file-counts">
            <span className="kv-patch-added">+{file.added}</span>
            <span className="kv-patch-removed">−{file.removed}</span>
          </span>
        )}
      </button>
    </li>
  );
}
