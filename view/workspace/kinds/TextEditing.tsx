// Editing a text comparison in its diff: the copy arrows on each change's
// first row, the bar of edit actions above the diff, a side open in the code
// editor in its pane's place, and the surface the edit commands read. The
// actions themselves are the edit command records.

import { ArrowLeft, ArrowRight } from 'lucide-react';
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { runCommand } from '../../contract/command';
import type { Side } from '../../contract/enums';
import { changeBlocks, type ChangeBlock, type CopyDirection } from '../../text/edit/changeBlocks';
import type { ScreenDecorations } from '../../text/presentation/screenDecorations';
import type { TextDiffResult } from '../../text/textDiffTypes';
import {
  COPY_LEFT_LABEL,
  COPY_RIGHT_LABEL,
  EDIT_COMMANDS,
  type EditCommand,
  type EditCommandTarget,
} from '../edit/editCommands';
import { setEditSurface, type EditSurface } from '../edit/editSurface';
import { editTargetOf } from '../edit/editTarget';
import { comparedTexts } from './structuredTexts';
import { sideFile, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { isEditableText } from '../model/inputFacts';
import { isPatchPair } from '../model/patchInput';
import { isUnsaved } from '../model/sideEdits';
import { SideCodeEditor } from '../ui/SideCodeEditor';
import { useController } from '../ui/workspaceContext';
import './textEditing.css';

const NO_BLOCKS: readonly ChangeBlock[] = [];

/**
 * The sides can be edited in the diff when both are texts the view holds and
 * the rows are of the texts themselves (not of a normalised form or a profile).
 */
export function editableInDiff(workspace: ComparisonWorkspace): boolean {
  const { leftFile, rightFile } = workspace;
  if (!isEditableText(leftFile) || !isEditableText(rightFile)) return false;
  if (isPatchPair(leftFile, rightFile) || workspace.appliedProfile !== null) return false;
  const texts = comparedTexts(workspace);
  return texts.left === leftFile.content && texts.right === rightFile.content;
}

function CopyArrow(props: { block: ChangeBlock; direction: CopyDirection; onCopy: () => void }) {
  const right = props.direction === 'toRight';
  const label = right ? COPY_RIGHT_LABEL : COPY_LEFT_LABEL;
  return (
    <button
      type="button"
      className={`kv-copy-arrow kv-copy-arrow--${right ? 'right' : 'left'}`}
      title={label}
      aria-label={label}
      data-change={props.block.id}
      onClick={(event) => {
        // The arrow's click is the arrow's alone, not the row's.
        event.stopPropagation();
        props.onCopy();
      }}
    >
      {right ? <ArrowRight size={12} aria-hidden /> : <ArrowLeft size={12} aria-hidden />}
    </button>
  );
}

export interface TextEditing {
  readonly decorations: ScreenDecorations | undefined;
  readonly bar: ReactNode;
}

export function useTextEditing(
  tabId: string,
  workspace: ComparisonWorkspace,
  result: TextDiffResult | null,
  current: boolean,
): TextEditing {
  const controller = useController();
  const editable = editableInDiff(workspace);
  const [editing, setEditing] = useState<Side | null>(null);
  // Re-render when the history changes, so undo and redo show whether they can run.
  useSyncExternalStore(
    controller.edits.subscribe,
    () => controller.edits.historyOf(tabId),
    () => controller.edits.historyOf(tabId),
  );
  const rows = result?.lines;
  const blocks = useMemo(() => (rows ? changeBlocks(rows) : NO_BLOCKS), [rows]);
  const byFirstRow = useMemo(() => new Map(blocks.map((b) => [b.firstRow, b])), [blocks]);
  const shownEditing = editable ? editing : null;

  const surface: EditSurface | null = useMemo(
    () => (editable ? { blocks, current, editing: shownEditing, openEditor: setEditing } : null),
    [editable, blocks, current, shownEditing],
  );
  useEffect(() => {
    setEditSurface(tabId, surface);
    return () => setEditSurface(tabId, null);
  }, [tabId, surface]);

  const target = (): EditCommandTarget | null =>
    editTargetOf(controller, tabId, workspace, controller.resultsFor(tabId).commandTarget());
  const run = (command: EditCommand) => {
    const t = target();
    if (t) runCommand(command, t);
  };
  const save = () => run(EDIT_COMMANDS.find((c) => c.id === 'edit.save')!);
  const saveAs = () => run(EDIT_COMMANDS.find((c) => c.id === 'edit.save-as')!);

  const decorations = useMemo<ScreenDecorations | undefined>(() => {
    if (!editable) return undefined;
    return {
      gutter: (side, row) => {
        // Split rows only: a unified row belongs to one side and has no other to copy to.
        if (row.side !== null || !current) return null;
        const block = byFirstRow.get(row.index);
        if (!block) return null;
        const direction: CopyDirection = side === 'left' ? 'toRight' : 'toLeft';
        return (
          <CopyArrow
            block={block}
            direction={direction}
            onCopy={() => controller.edits.copy(tabId, block, direction)}
          />
        );
      },
      rowClass: undefined,
      paneBody: (pane) =>
        pane !== null && pane === shownEditing ? (
          <SideCodeEditor
            tabId={tabId}
            side={pane}
            text={sideFile(workspace, pane).content}
            onSave={save}
            onSaveAs={saveAs}
          />
        ) : undefined,
    };
    // `save` and `saveAs` read the target when they run.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editable, current, byFirstRow, controller, tabId, shownEditing, workspace]);

  if (!editable) return { decorations: undefined, bar: null };
  const t = target();
  const button = (id: string, text: string, extra?: Partial<{ pressed: boolean }>) => {
    const command = EDIT_COMMANDS.find((c) => c.id === id)!;
    const enabled = t !== null && command.enabled(t);
    return (
      <button
        type="button"
        className="ghost-button text-edit-button"
        disabled={!enabled}
        aria-pressed={extra?.pressed}
        title={command.label}
        onClick={() => run(command)}
      >
        {text}
      </button>
    );
  };
  const sideButton = (side: Side) => {
    const open = shownEditing === side;
    const name = side === 'left' ? '左' : '右';
    const unsaved = isUnsaved(sideFile(workspace, side));
    return (
      <button
        type="button"
        className="ghost-button text-edit-button"
        aria-pressed={open}
        title={open ? `${name}の編集を終える` : `${name}を編集`}
        onClick={() => setEditing(open ? null : side)}
      >
        {name}: 編集{unsaved ? ' ●' : ''}
      </button>
    );
  };
  const bar = (
    <div className="text-edit-bar" role="toolbar" aria-label="編集">
      {sideButton('left')}
      {sideButton('right')}
      <span className="text-edit-separator" aria-hidden />
      {button('edit.copy-all-right', 'すべて右へ')}
      {button('edit.copy-all-left', 'すべて左へ')}
      <span className="text-edit-separator" aria-hidden />
      {button('edit.undo', '元に戻す')}
      {button('edit.redo', 'やり直す')}
      <span className="text-edit-separator" aria-hidden />
      {button('edit.save', '保存')}
      {button('edit.save-as', '名前を付けて保存')}
    </div>
  );
  return { decorations, bar };
}
