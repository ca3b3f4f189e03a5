// One side of a comparison open in the code editor, in that pane's place.
// The editor's module loads the first time a side is opened. Typing reaches
// the tab's text after a short pause, which compares it again; a text changed
// elsewhere (a copied change, an undo) comes back into the editor.

import { useEffect, useRef, useState } from 'react';
import type { Side } from '../../contract/enums';
import type { CodeEditor } from '../../text/edit/codeEditor';
import { announce } from '../announcer';
import { sideFile } from '../model/comparisonWorkspace';
import { useController } from './workspaceContext';

const editorFailedText = (message: string) => `エディタを読み込めませんでした: ${message}`;

/** How long typing rests before the rows are compared again. */
export const EDIT_SETTLE_MS = 250;

export function SideCodeEditor(props: {
  tabId: string;
  side: Side;
  text: string;
  onSave: () => void;
  onSaveAs: () => void;
}) {
  const { tabId, side, text } = props;
  const controller = useController();
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<CodeEditor | null>(null);
  const handlers = useRef(props);
  useEffect(() => {
    handlers.current = props;
  });
  const [failed, setFailed] = useState<string | null>(null);
  const initial = useRef(text);
  // What was typed and not yet handed to the tab.
  const pending = useRef<string | null>(null);

  useEffect(() => {
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const flush = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      const next = pending.current;
      if (next === null) return;
      pending.current = null;
      controller.edits.edit(tabId, side, next);
    };
    void import('../../text/edit/codeEditor')
      .then(({ createCodeEditor }) => {
        if (cancelled || !host.current) return;
        const label = side === 'left' ? '左のテキストを編集' : '右のテキストを編集';
        editor.current = createCodeEditor(host.current, initial.current, label, {
          onChange: (next) => {
            pending.current = next;
            if (timer !== undefined) clearTimeout(timer);
            timer = setTimeout(flush, EDIT_SETTLE_MS);
          },
          // A step back or forth first takes what was typed, so it is one step too.
          onUndo: () => {
            flush();
            controller.edits.undo(tabId);
          },
          onRedo: () => {
            flush();
            controller.edits.redo(tabId);
          },
          onSave: () => {
            flush();
            handlers.current.onSave();
          },
          onSaveAs: () => {
            flush();
            handlers.current.onSaveAs();
          },
        });
        editor.current.focus();
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        const message = error instanceof Error ? error.message : String(error);
        setFailed(message);
        // Said once in the window's live region; the line shown has no live role of its own.
        announce(editorFailedText(message));
      });
    return () => {
      cancelled = true;
      flush();
      editor.current?.destroy();
      editor.current = null;
    };
  }, [controller, tabId, side]);

  // The tab's text moved on without the editor (a copy, an undo, a reload).
  useEffect(() => {
    const w = controller.workspaceOf(tabId);
    // Never over what the user is typing: that reaches the tab in a moment.
    if (pending.current !== null) return;
    if (w && editor.current && sideFile(w, side).content === text) editor.current.setText(text);
  }, [controller, tabId, side, text]);

  if (failed !== null) {
    return <p className="side-editor-failed">{editorFailedText(failed)}</p>;
  }
  return <div ref={host} className="side-code-editor" data-side={side} />;
}
