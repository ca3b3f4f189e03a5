// The code editor over one side of a comparison (CodeMirror 6), loaded only
// when a side is first opened for editing. The side's bytes must come back as
// they went in: the editor splits lines only at the text's own break when all
// its breaks are alike (a new line gets that break too), and otherwise only
// at LF, so that a CR stays in its line as a visible character instead of
// being turned into another break. Its own undo is off: the comparison's one
// history takes Ctrl+Z and Ctrl+Shift+Z across both sides.

import { defaultKeymap, indentWithTab } from '@codemirror/commands';
import { EditorState, type Extension } from '@codemirror/state';
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightSpecialChars,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { splitLines } from '../core/lines';

export interface CodeEditorHandlers {
  /** The side's whole text after an edit by the user. */
  readonly onChange: (text: string) => void;
  readonly onUndo: () => void;
  readonly onRedo: () => void;
  readonly onSave: () => void;
  readonly onSaveAs: () => void;
}

export interface CodeEditor {
  /** The side's text changed elsewhere (a copied change, an undo): shown without a new step. */
  setText(text: string): void;
  text(): string;
  focus(): void;
  destroy(): void;
}

/** The one break of a text whose breaks are all alike, else LF. */
export function editorLineSeparator(text: string): '\n' | '\r\n' | '\r' {
  let found: string | null = null;
  for (const line of splitLines(text)) {
    if (line.lineBreak === '') continue;
    if (found === null) found = line.lineBreak;
    else if (found !== line.lineBreak) return '\n';
  }
  return (found as '\n' | '\r\n' | '\r' | null) ?? '\n';
}

export function createCodeEditor(
  parent: HTMLElement,
  initial: string,
  label: string,
  handlers: CodeEditorHandlers,
): CodeEditor {
  let applyingOwn = false;
  const run = (f: () => void) => () => {
    f();
    return true;
  };
  const extensions: Extension[] = [
    EditorState.lineSeparator.of(editorLineSeparator(initial)),
    lineNumbers(),
    highlightSpecialChars(),
    drawSelection(),
    highlightActiveLine(),
    keymap.of([
      { key: 'Mod-z', run: run(handlers.onUndo), preventDefault: true },
      { key: 'Mod-Shift-z', run: run(handlers.onRedo), preventDefault: true },
      { key: 'Mod-y', run: run(handlers.onRedo), preventDefault: true },
      { key: 'Mod-s', run: run(handlers.onSave), preventDefault: true },
      { key: 'Mod-Shift-s', run: run(handlers.onSaveAs), preventDefault: true },
      indentWithTab,
      ...defaultKeymap,
    ]),
    EditorView.contentAttributes.of({ 'aria-label': label }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged && !applyingOwn) handlers.onChange(update.state.sliceDoc());
    }),
  ];
  const view = new EditorView({
    parent,
    state: EditorState.create({ doc: initial, extensions }),
  });
  return {
    setText(text) {
      if (view.state.sliceDoc() === text) return;
      // Positions in the editor count a break as one, whatever it is, so the
      // whole text is put back and the cursor kept on its line where it can be.
      const head = view.state.selection.main.head;
      const line = view.state.doc.lineAt(head).number;
      applyingOwn = true;
      try {
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
        const doc = view.state.doc;
        const at = doc.line(Math.min(line, doc.lines)).from;
        view.dispatch({ selection: { anchor: at } });
      } finally {
        applyingOwn = false;
      }
    },
    text: () => view.state.sliceDoc(),
    focus: () => view.focus(),
    destroy: () => view.destroy(),
  };
}
