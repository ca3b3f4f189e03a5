// The edit actions of a text comparison as command records: taking the
// active change (or every change) across, opening a side in the code editor,
// undo and redo across both sides, and saving. The gutter arrows, the bar's
// buttons, the keyboard and the palette all run these.

import type { Command } from '../../contract/command';
import type { Side } from '../../contract/enums';
import { blockAtRow, type ChangeBlock, type CopyDirection } from '../../text/edit/changeBlocks';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import { isEditableText } from '../model/inputFacts';
import { unsavedSides } from '../model/sideEdits';
import type { WorkspaceController } from '../workspaceController';
import type { EditSurface } from './editSurface';

export interface EditCommandTarget {
  readonly controller: WorkspaceController;
  readonly tabId: string;
  readonly workspace: ComparisonWorkspace;
  readonly surface: EditSurface;
  /** The active change's first row in the split rows, or null. */
  readonly activeRow: number | null;
}

export type EditCommand = Command<EditCommandTarget>;

export const COPY_RIGHT_LABEL = '→ 右へ反映';
export const COPY_LEFT_LABEL = '← 左へ反映';
export const COPY_ALL_RIGHT_LABEL = 'すべて右へ';
export const COPY_ALL_LEFT_LABEL = 'すべて左へ';
export const EDIT_LABEL = '編集';
export const SAVE_LABEL = '保存';
export const SAVE_AS_LABEL = '名前を付けて保存';

const textSides = (w: ComparisonWorkspace) =>
  isEditableText(w.leftFile) && isEditableText(w.rightFile);

export function activeBlock(t: EditCommandTarget): ChangeBlock | null {
  if (t.activeRow === null) return null;
  return blockAtRow(t.surface.blocks, t.activeRow);
}

function copyCommand(direction: CopyDirection): EditCommand {
  const right = direction === 'toRight';
  return {
    id: right ? 'edit.copy-right' : 'edit.copy-left',
    label: right ? COPY_RIGHT_LABEL : COPY_LEFT_LABEL,
    keywords: right
      ? ['反映', '右へ', 'コピー', 'copy right', 'take left']
      : ['反映', '左へ', 'コピー', 'copy left', 'take right'],
    shortcuts: [{ code: right ? 'ArrowRight' : 'ArrowLeft', alt: true }],
    enabled: (t) => t.surface.current && textSides(t.workspace) && activeBlock(t) !== null,
    perform: (t) => {
      const block = activeBlock(t);
      if (block) t.controller.edits.copy(t.tabId, block, direction);
    },
  };
}

function copyAllCommand(direction: CopyDirection): EditCommand {
  const right = direction === 'toRight';
  return {
    id: right ? 'edit.copy-all-right' : 'edit.copy-all-left',
    label: right ? COPY_ALL_RIGHT_LABEL : COPY_ALL_LEFT_LABEL,
    keywords: right ? ['すべて', '右へ', 'all right'] : ['すべて', '左へ', 'all left'],
    shortcuts: [],
    enabled: (t) => t.surface.current && textSides(t.workspace) && t.surface.blocks.length > 0,
    perform: (t) => t.controller.edits.copyAll(t.tabId, t.surface.blocks, direction),
  };
}

function editSideCommand(side: Side): EditCommand {
  const left = side === 'left';
  return {
    id: left ? 'edit.left' : 'edit.right',
    label: left ? '左を編集' : '右を編集',
    keywords: ['編集', left ? '左' : '右', 'edit'],
    shortcuts: [],
    enabled: (t) => textSides(t.workspace) && t.surface.editing !== side,
    perform: (t) => t.surface.openEditor(side),
  };
}

/** The sides a save writes: the one open in the editor, else those with unsaved edits. */
export function sidesToSave(t: EditCommandTarget): Side[] {
  if (t.surface.editing) return [t.surface.editing];
  return unsavedSides(t.workspace);
}

export const undoEditCommand: EditCommand = {
  id: 'edit.undo',
  label: '元に戻す',
  keywords: ['元に戻す', '取り消し', 'undo'],
  shortcuts: [{ code: 'KeyZ', mod: true }],
  enabled: (t) => t.controller.edits.historyOf(t.tabId).undo.length > 0,
  perform: (t) => void t.controller.edits.undo(t.tabId),
};

export const redoEditCommand: EditCommand = {
  id: 'edit.redo',
  label: 'やり直す',
  keywords: ['やり直し', 'redo'],
  shortcuts: [
    { code: 'KeyZ', mod: true, shift: true },
    { code: 'KeyY', mod: true },
  ],
  enabled: (t) => t.controller.edits.historyOf(t.tabId).redo.length > 0,
  perform: (t) => void t.controller.edits.redo(t.tabId),
};

export const saveSideCommand: EditCommand = {
  id: 'edit.save',
  label: SAVE_LABEL,
  keywords: ['保存', 'ファイル', 'save'],
  shortcuts: [{ code: 'KeyS', mod: true, inTextFields: true }],
  enabled: (t) => sidesToSave(t).length > 0,
  perform: (t) => {
    void (async () => {
      for (const side of sidesToSave(t)) {
        if ((await t.controller.edits.save(t.tabId, side)) !== 'saved') return;
      }
    })();
  },
};

export const saveSideAsCommand: EditCommand = {
  id: 'edit.save-as',
  label: SAVE_AS_LABEL,
  keywords: ['名前を付けて保存', '別名', 'save as'],
  shortcuts: [{ code: 'KeyS', mod: true, shift: true, inTextFields: true }],
  enabled: (t) => textSides(t.workspace),
  perform: (t) => {
    const side = t.surface.editing ?? unsavedSides(t.workspace)[0] ?? 'right';
    void t.controller.edits.saveAs(t.tabId, side);
  },
};

export const EDIT_COMMANDS: readonly EditCommand[] = [
  copyCommand('toRight'),
  copyCommand('toLeft'),
  copyAllCommand('toRight'),
  copyAllCommand('toLeft'),
  editSideCommand('left'),
  editSideCommand('right'),
  undoEditCommand,
  redoEditCommand,
  saveSideCommand,
  saveSideAsCommand,
];

/**
 * Save is offered only where there is something to save, so that the same key
 * keeps saving to the library in a comparison without edits.
 */
export const ONLY_WITH_SOMETHING_TO_SAVE: ReadonlySet<string> = new Set(['edit.save']);
