// The three-way merge: what was taken automatically, the conflicts with
// their three versions and a choice each, and the merged text. Choices can
// change while the result is edited by hand; the edit stays until the user
// rebuilds the result from the choices.

import { ChevronDown, ChevronUp } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { SyntaxLanguage } from '../presentation/languages';
import { CodeLine } from './CodeLine';
import { MergeLinePane, type PaneLine } from './MergeLinePane';
import { MergeOutputMenu } from './MergeOutputMenu';
import type { SaveText } from '../../contract';
import {
  agreeToOpenConflicts,
  copyMerged,
  saveMerged,
  THREE_WAY_COPY,
  type MergeNotices,
} from './mergeOutput';
import { editedKeepingBreaks, markerBlockCount, ResultPane } from './ResultPane';
import {
  autoResolvedCount,
  CONFLICT_CHOICE_LABELS,
  lineContent,
  mergedOutput,
  type ConflictChoice,
  type ConflictSpan,
  type MergeHunk,
  type MergeResult,
} from './threeWayMerge';
import { useSyntax } from './useSyntax';
import './mergeView.css';

const CHOICE_ORDER: readonly ConflictChoice[] = ['left', 'right', 'both', 'base'];

/** Where a conflict sits in the base, for its heading. */
export function baseRangeLabel(hunk: Pick<MergeHunk, 'baseStart' | 'baseEnd'>): string {
  const { baseStart, baseEnd } = hunk;
  if (baseStart === baseEnd) return `${baseStart + 1} 行目の前に挿入`;
  if (baseEnd - baseStart === 1) return `元 ${baseStart + 1} 行目`;
  return `元 ${baseStart + 1}–${baseEnd} 行目`;
}

export const conflictStateLabel = (choice: ConflictChoice | undefined) =>
  choice === undefined ? '未解決' : `${CONFLICT_CHOICE_LABELS[choice]}を採用`;

interface ThreeWayState {
  readonly result: MergeResult;
  readonly choices: ReadonlyMap<number, ConflictChoice>;
  readonly text: string;
  /** Where the open conflicts stand in `text`; none once it is edited by hand. */
  readonly spans: readonly ConflictSpan[];
  readonly dirty: boolean;
}

function built(result: MergeResult, choices: ReadonlyMap<number, ConflictChoice>) {
  const output = mergedOutput(result, choices);
  return { text: output.text, spans: output.conflicts, dirty: false };
}

export interface ThreeWayMergeViewProps {
  readonly result: MergeResult;
  readonly baseName: string;
  readonly leftName: string;
  readonly rightName: string;
  readonly notices: MergeNotices;
  readonly save: SaveText;
  /** Offered when a command line waits for this merge: writes the result and ends it. */
  readonly saveAndExit?: (text: string) => Promise<void>;
}

export const SAVE_FAILED = 'マージ結果を保存できませんでした';

export function ThreeWayMergeView(props: ThreeWayMergeViewProps) {
  const { result, baseName, leftName, rightName, notices, save, saveAndExit } = props;
  const [saving, setSaving] = useState(false);
  const [state, setState] = useState<ThreeWayState>(() => ({
    result,
    choices: new Map(),
    ...built(result, new Map()),
  }));
  let current = state;
  // A new merge starts with no choices and an untouched result.
  if (state.result !== result) {
    current = { result, choices: new Map(), ...built(result, new Map()) };
    setState(current);
  }
  const { choices, text, spans, dirty } = current;
  const [editing, setEditing] = useState(false);
  const [activeConflict, setActiveConflict] = useState(0);
  const syntax = useSyntax(rightName || leftName || baseName);

  const conflicts = useMemo(
    () => result.hunks.flatMap((hunk, index) => (hunk.kind === 'conflict' ? [index] : [])),
    [result],
  );
  const open = conflicts.filter((index) => !choices.has(index)).length;
  const autoCount = autoResolvedCount(result);
  const panels = useRef(new Map<number, HTMLElement>());

  const choose = (hunkIndex: number, choice: ConflictChoice) => {
    const next = new Map(choices);
    next.set(hunkIndex, choice);
    setState({ ...current, choices: next, ...(dirty ? {} : built(result, next)) });
  };
  const rebuild = () => setState({ ...current, ...built(result, choices) });
  // What would leave the view with markers in it: the open conflicts, or the
  // marker blocks still in a hand-edited text.
  const markersLeft = dirty ? markerBlockCount(text) : open;
  const whenAgreed = (run: () => Promise<void>) => () =>
    void agreeToOpenConflicts(markersLeft, notices).then((yes) => (yes ? run() : undefined));
  const goToConflict = useCallback(
    (position: number) => {
      const clamped = Math.max(0, Math.min(conflicts.length - 1, position));
      setActiveConflict(clamped);
      panels.current
        .get(conflicts[clamped]!)
        ?.scrollIntoView({ block: 'center', behavior: 'smooth' });
    },
    [conflicts],
  );
  // Stable, so that the result's lines are not rebuilt on every render.
  const goToConflictOf = useCallback(
    (hunkIndex: number) => goToConflict(conflicts.indexOf(hunkIndex)),
    [goToConflict, conflicts],
  );
  const activePosition = Math.min(activeConflict, Math.max(0, conflicts.length - 1));

  return (
    <div className="kv-merge kv-merge--three-way">
      <div className="kv-merge-toolbar">
        <h2 className="kv-merge-title">3-way マージ</h2>
        <span className="kv-merge-badge">共通祖先: {baseName || '(名称未設定)'}</span>
        <span className="kv-merge-badge kv-merge-badge--ok">自動解決 {autoCount}</span>
        <span className={`kv-merge-badge${open > 0 ? ' kv-merge-badge--warn' : ''}`}>
          未解決 {open} / {conflicts.length}
        </span>
        <button
          type="button"
          className="kv-merge-button"
          disabled={conflicts.length === 0 || activePosition === 0}
          onClick={() => goToConflict(activePosition - 1)}
        >
          <ChevronUp size={14} aria-hidden="true" />
          前のコンフリクト
        </button>
        <button
          type="button"
          className="kv-merge-button"
          disabled={conflicts.length === 0 || activePosition >= conflicts.length - 1}
          onClick={() => goToConflict(activePosition + 1)}
        >
          <ChevronDown size={14} aria-hidden="true" />
          次のコンフリクト
        </button>
        <span className="kv-merge-spacer" />
        <button
          type="button"
          className="kv-merge-button"
          title="選択内容から組み立て直す"
          disabled={!dirty}
          onClick={rebuild}
        >
          手編集を破棄
        </button>
        <MergeOutputMenu
          entries={[
            {
              label: 'クリップボードにコピー',
              disabledReason: null,
              run: whenAgreed(() => copyMerged(text, THREE_WAY_COPY, notices)),
            },
            {
              label: '.txt をダウンロード',
              disabledReason: null,
              run: whenAgreed(() => saveMerged(text, save, notices)),
            },
          ]}
        />
        {saveAndExit && (
          <button
            type="button"
            className="kv-merge-button is-chosen"
            disabled={saving}
            title="結果を保存してマージを終了"
            onClick={async () => {
              if (!(await agreeToOpenConflicts(markersLeft, notices))) return;
              setSaving(true);
              saveAndExit(text)
                .catch((error: unknown) =>
                  notices.error(
                    error instanceof Error && error.message
                      ? `${SAVE_FAILED}: ${error.message}`
                      : SAVE_FAILED,
                  ),
                )
                .finally(() => setSaving(false));
            }}
          >
            保存して終了
          </button>
        )}
      </div>
      <VersionsBeside
        result={result}
        names={{ base: baseName, left: leftName, right: rightName }}
        language={syntax.language}
        syntaxVersion={syntax.version}
      />
      <div className="kv-merge-three-body">
        <section className="kv-merge-conflicts" aria-label="コンフリクト一覧">
          <h3 className="kv-merge-section-title">コンフリクト一覧</h3>
          {conflicts.length === 0 ? (
            <div className="kv-merge-no-conflicts" role="status">
              <p>コンフリクトはありません。</p>
              <p>{autoCount} 件の変更を共通祖先から自動で解決しました。</p>
            </div>
          ) : (
            conflicts.map((hunkIndex, position) => (
              <ConflictPanel
                key={hunkIndex}
                number={position + 1}
                hunk={result.hunks[hunkIndex]!}
                choice={choices.get(hunkIndex)}
                active={position === activePosition}
                names={{ base: baseName, left: leftName, right: rightName }}
                language={syntax.language}
                syntaxVersion={syntax.version}
                onChoose={(choice) => {
                  setActiveConflict(position);
                  choose(hunkIndex, choice);
                }}
                attach={(element) => {
                  if (element === null) panels.current.delete(hunkIndex);
                  else panels.current.set(hunkIndex, element);
                }}
              />
            ))
          )}
        </section>
        <ResultPane
          text={text}
          dirty={dirty}
          editing={editing}
          onEditingChange={setEditing}
          onEdit={(edited) =>
            // A hand edit may have moved or removed the blocks: no links into it.
            setState({
              ...current,
              text: editedKeepingBreaks(edited, text),
              spans: [],
              dirty: true,
            })
          }
          conflicts={spans}
          onConflict={goToConflictOf}
          language={syntax.language}
          syntaxVersion={syntax.version}
        />
      </div>
    </div>
  );
}

/**
 * One version's whole text as pane lines: the lines of every hunk in order,
 * numbered in that version, where it differs marked.
 */
export function versionLines(result: MergeResult, version: 'base' | 'left' | 'right'): PaneLine[] {
  const lines: PaneLine[] = [];
  for (const hunk of result.hunks) {
    const own =
      version === 'base' ? hunk.baseLines : version === 'left' ? hunk.leftLines : hunk.rightLines;
    // Marked where this version differs from the others; whether a conflict
    // is still open is the result's to show, not the versions'.
    const changedHere =
      hunk.kind === 'conflict' ||
      hunk.kind === 'both-same' ||
      (version === 'base' && hunk.kind !== 'unchanged') ||
      hunk.kind === version;
    const tone = changedHere ? 'changed' : 'plain';
    for (const line of own) {
      lines.push({ text: lineContent(line), lineNo: lines.length + 1, tone });
    }
  }
  return lines;
}

/** The base, left and right versions whole, beside each other above the result; folds away. */
function VersionsBeside(props: {
  result: MergeResult;
  names: { base: string; left: string; right: string };
  language: SyntaxLanguage | null;
  syntaxVersion: number;
}) {
  const { result, names, language, syntaxVersion } = props;
  const [open, setOpen] = useState(true);
  const panes = useMemo(
    () =>
      open
        ? (
            [
              ['base', `共通祖先: ${names.base || 'base'}`],
              ['left', `左: ${names.left || '変更前'}`],
              ['right', `右: ${names.right || '変更後'}`],
            ] as const
          ).map(([version, label]) => ({ label, lines: versionLines(result, version) }))
        : [],
    [open, result, names.base, names.left, names.right],
  );
  return (
    <details
      className="kv-merge-versions"
      open={open}
      onToggle={(event) => setOpen((event.currentTarget as HTMLDetailsElement).open)}
    >
      <summary>共通祖先・左・右を並べて表示</summary>
      {open && (
        <div className="kv-merge-versions-panes">
          {panes.map((pane) => (
            <MergeLinePane
              key={pane.label}
              label={pane.label}
              lines={pane.lines}
              language={language}
              syntaxVersion={syntaxVersion}
            />
          ))}
        </div>
      )}
    </details>
  );
}

// Panels far from view keep only their heading and buttons; their versions
// are drawn once they come within a screen of the visible part of the list.
const NEAR_MARGIN = '600px';

function useNearView(element: HTMLElement | null): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    if (near || element === null) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { rootMargin: NEAR_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [near, element]);
  return near;
}

function VersionBlock(props: {
  title: string;
  lines: readonly string[];
  tone: 'base' | 'left' | 'right';
  language: SyntaxLanguage | null;
  syntaxVersion: number;
}) {
  return (
    <div className={`kv-merge-version kv-merge-version--${props.tone}`}>
      <p className="kv-merge-version-title">{props.title}</p>
      {props.lines.length === 0 ? (
        <p className="kv-merge-version-empty">（削除）</p>
      ) : (
        <pre className="kv-merge-version-code">
          {props.lines.map((line, i) => (
            <div key={i} className="kv-merge-version-line">
              <CodeLine
                text={lineContent(line)}
                language={props.language}
                syntaxVersion={props.syntaxVersion}
              />
            </div>
          ))}
        </pre>
      )}
    </div>
  );
}

function ConflictPanel(props: {
  number: number;
  hunk: MergeHunk;
  choice: ConflictChoice | undefined;
  active: boolean;
  names: { base: string; left: string; right: string };
  language: SyntaxLanguage | null;
  syntaxVersion: number;
  onChoose: (choice: ConflictChoice) => void;
  attach: (element: HTMLElement | null) => void;
}) {
  const { hunk, choice, names, number, language, syntaxVersion, onChoose, attach, active } = props;
  const [element, setElement] = useState<HTMLElement | null>(null);
  const near = useNearView(element);
  // One ref callback for the panel's life, so that React does not detach and attach it on every render.
  const latestAttach = useRef(attach);
  useLayoutEffect(() => {
    latestAttach.current = attach;
  });
  const ref = useCallback((node: HTMLElement | null) => {
    setElement(node);
    latestAttach.current(node);
  }, []);
  const versionLines = Math.max(hunk.leftLines.length, hunk.rightLines.length, 1);
  return (
    <article
      ref={ref}
      className={`kv-merge-conflict${choice === undefined ? ' is-open' : ' is-resolved'}${active ? ' is-active' : ''}`}
      aria-label={`コンフリクト ${number}`}
    >
      <header className="kv-merge-conflict-header">
        <span className="kv-merge-conflict-number">#{number}</span>
        <span className="kv-merge-conflict-range">{baseRangeLabel(hunk)}</span>
        <span className="kv-merge-conflict-state">{conflictStateLabel(choice)}</span>
      </header>
      {near ? (
        <>
          <VersionBlock
            title={`共通祖先 (${names.base || 'base'})`}
            lines={hunk.baseLines}
            tone="base"
            language={language}
            syntaxVersion={syntaxVersion}
          />
          <div className="kv-merge-conflict-sides">
            <VersionBlock
              title={`左 (${names.left || 'left'})`}
              lines={hunk.leftLines}
              tone="left"
              language={language}
              syntaxVersion={syntaxVersion}
            />
            <VersionBlock
              title={`右 (${names.right || 'right'})`}
              lines={hunk.rightLines}
              tone="right"
              language={language}
              syntaxVersion={syntaxVersion}
            />
          </div>
        </>
      ) : (
        <div
          className="kv-merge-conflict-pending"
          style={{ height: (hunk.baseLines.length + versionLines) * 18 + 80 }}
        />
      )}
      <div
        className="kv-merge-conflict-choices"
        role="group"
        aria-label={`コンフリクト ${number} の採用元`}
      >
        {CHOICE_ORDER.map((option) => (
          <button
            key={option}
            type="button"
            className={`kv-merge-button${choice === option ? ' is-chosen' : ''}`}
            aria-pressed={choice === option}
            title={`コンフリクト ${number} で ${CONFLICT_CHOICE_LABELS[option]} を採用`}
            onClick={() => onChoose(option)}
          >
            {CONFLICT_CHOICE_LABELS[option]}
          </button>
        ))}
      </div>
    </article>
  );
}
