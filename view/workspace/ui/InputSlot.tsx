// One side of the intake: a text area for texts (typed, pasted or loaded),
// a card for other files, and a drop target and file picker for both.

import { FileUp, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type ClipboardEvent, type DragEvent } from 'react';
import {
  EMPTY_INPUT,
  hasInput,
  sideFile,
  type ComparisonWorkspace,
  type Side,
} from '../model/comparisonWorkspace';
import { comparisonKindOf, KIND_NAMES } from '../model/fileKinds';
import { isEditableText } from '../model/inputFacts';
import { isLargeText, largeTextSummary, openingLines, textAfterPaste } from '../intake/largeText';
import type { LoadedFile } from '../intake/inputActions';
import { SlotIntake, type SlotIntakeHost } from '../intake/slotIntake';
import { formatBytes } from '../../contract/numberText';
import { webSourceMetadata } from '../intake/fileReading';
import { EncodingBadge } from './EncodingBadge';
import { NativeSourceButton } from './NativeSourceButton';
import { useController, usePanel } from './workspaceContext';

export const SIDE_TITLES: Readonly<Record<Side, string>> = { left: '変更前', right: '変更後' };

export interface InputSlotProps {
  readonly side: Side;
  readonly workspace: ComparisonWorkspace;
  /** Lets the intake open this slot's file picker (the mismatch alert's buttons). */
  readonly registerPicker: (side: Side, open: (() => void) | null) => void;
  readonly onComposingChange: (side: Side, composing: boolean) => void;
}

function hasFiles(event: DragEvent): boolean {
  return [...event.dataTransfer.types].includes('Files');
}

export function InputSlot({ side, workspace, registerPicker, onComposingChange }: InputSlotProps) {
  const controller = useController();
  const { tabId, active } = usePanel();
  const file = sideFile(workspace, side);
  const [status, setStatus] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const fileAtStart = useRef(file);
  // The long text the user chose to edit in a text area anyway.
  const [editingLarge, setEditingLarge] = useState<string | null>(null);

  // A mounted slot belongs to one tab for its whole life (panels are keyed by tab).
  const [intake] = useState(() => {
    const current = () => controller.workspaceOf(tabId);
    const host: SlotIntakeHost = {
      side,
      canTakePair: () => current()?.pendingRecovery === null,
      confirm: (message) => controller.confirm(message),
      notifyError: (title, description) =>
        controller.notices.error(title, description ? { description } : undefined),
      setStatus,
      setLoading: (loading) => controller.setLoading(tabId, side, loading),
      checkRecovery: (picked, pickedSide) =>
        controller.memory.checkRecovery(tabId, pickedSide, webSourceMetadata(picked)),
      loadOne: (loaded: LoadedFile) => controller.fileLoaded(tabId, side, loaded),
      inputsNow: () => {
        const w = current();
        return w ? [w.leftFile, w.rightFile] : [EMPTY_INPUT, EMPTY_INPUT];
      },
      loadPair: (pair, inputsAtStart) => controller.filePairLoaded(tabId, pair, inputsAtStart),
    };
    return new SlotIntake(host);
  });

  useEffect(() => controller.registerRead(tabId, side, intake), [controller, tabId, side, intake]);
  useEffect(() => () => intake.cancel('shutdown'), [intake]);
  useEffect(() => {
    if (!active) intake.cancel('superseded');
  }, [active, intake]);
  // A side replaced from elsewhere makes the running read pointless.
  useEffect(() => {
    if (intake.isReading() && fileAtStart.current !== file) intake.cancel('superseded');
    fileAtStart.current = file;
  }, [file, intake]);

  useEffect(() => {
    registerPicker(side, () => picker.current?.click());
    return () => registerPicker(side, null);
  }, [registerPicker, side]);

  const receive = (files: FileList | null) => {
    if (!files) return;
    const current = controller.workspaceOf(tabId);
    if (current) fileAtStart.current = sideFile(current, side);
    void intake.receive([...files]);
  };

  const editable = !hasInput(file) || isEditableText(file);
  const showOpening = editable && isLargeText(file.content) && editingLarge !== file.content;
  // Counting the lines of 25 MB takes a while: once per text, not once per render.
  const opening = useMemo(
    () =>
      showOpening
        ? { summary: largeTextSummary(file.content), lines: openingLines(file.content) }
        : null,
    [showOpening, file.content],
  );
  const changeText = (text: string) => {
    // Typing on in the text area keeps it; a new long text shows its opening lines again.
    if (editingLarge !== null) setEditingLarge(text);
    controller.changeInputText(tabId, side, text);
  };
  // A long paste never reaches the text area: laying it out would hold the window for seconds.
  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const pasted = event.clipboardData.getData('text/plain');
    const field = event.currentTarget;
    const next = textAfterPaste(field.value, field.selectionStart, field.selectionEnd, pasted);
    if (!isLargeText(next)) return;
    event.preventDefault();
    setEditingLarge(null);
    controller.changeInputText(tabId, side, next);
  };
  const title = SIDE_TITLES[side];
  const encodingChange = file.sourceFile
    ? (encoding: Parameters<typeof controller.changeEncoding>[2]) =>
        void controller.changeEncoding(tabId, side, encoding)
    : null;

  return (
    <section
      className={`input-slot${dragging ? ' is-dragging' : ''}`}
      data-side={side}
      aria-label={title}
      onDragOver={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
        setDragging(true);
      }}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        setDragging(false);
        receive(event.dataTransfer.files);
      }}
    >
      <header className="input-slot-header">
        <span className={`input-slot-title is-${side}`}>{title}</span>
        {file.filename !== '' && (
          <span className="input-slot-name" title={file.filename}>
            {file.filename}
          </span>
        )}
        {file.encoding && (
          <EncodingBadge side={side} encoding={file.encoding} onChange={encodingChange} />
        )}
        <span className="input-slot-actions">
          <button
            type="button"
            className="ghost-button"
            onClick={() => picker.current?.click()}
            title="ファイルを選択"
          >
            <FileUp size={14} aria-hidden="true" />
            ファイルを選択
          </button>
          <NativeSourceButton side={side} setStatus={setStatus} />
          {hasInput(file) && (
            <button
              type="button"
              className="icon-button"
              aria-label={`${title}をクリア`}
              title={`${title}をクリア`}
              onClick={() => controller.clearSide(tabId, side)}
            >
              <X size={14} aria-hidden="true" />
            </button>
          )}
        </span>
        <input
          ref={picker}
          type="file"
          multiple
          hidden
          onChange={(event) => {
            receive(event.currentTarget.files);
            event.currentTarget.value = '';
          }}
        />
      </header>
      {opening ? (
        <div className="input-slot-large" role="group" aria-label={`${title}のテキスト`}>
          <div className="input-slot-large-bar">
            <span className="input-slot-large-summary">{opening.summary}</span>
            <button
              type="button"
              className="ghost-button"
              onClick={() => setEditingLarge(file.content)}
              title="全文を入力欄に表示します。長いテキストでは表示に時間がかかります。"
            >
              全文を編集
            </button>
          </div>
          <pre className="input-slot-large-text">{opening.lines}</pre>
        </div>
      ) : editable ? (
        <textarea
          className="input-slot-text"
          value={file.content}
          spellCheck={false}
          aria-label={`${title}のテキスト`}
          placeholder="テキストを貼り付けるか、ファイルをここにドロップしてください"
          onChange={(event) => changeText(event.target.value)}
          onPaste={onPaste}
          onCompositionStart={() => onComposingChange(side, true)}
          onCompositionEnd={() => onComposingChange(side, false)}
        />
      ) : (
        <div className="file-card">
          <div className="file-card-name">{file.filename}</div>
          <div className="file-card-meta">
            {KIND_NAMES[comparisonKindOf(file.filename)]}
            {file.sourceMetadata && ` · ${formatBytes(file.sourceMetadata.sizeBytes)}`}
          </div>
          {file.nativeSource && (
            <div className="file-card-note">ファイルは端末内の比較エンジンで処理します。</div>
          )}
        </div>
      )}
      <div className="input-slot-status" role="status" aria-live="polite">
        {status ?? ''}
      </div>
    </section>
  );
}
