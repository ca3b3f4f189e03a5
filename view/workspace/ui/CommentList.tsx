// The list of a comparison's line comments. A pair may carry thousands of
// comments; drawing every one stalls the window for a second or more when the
// tab opens, so the list scrolls in a box of its own and draws only the
// comments in view and a few around them. Comments differ in height (their
// texts wrap), so each drawn comment's height is measured and remembered, and
// the others stand at an estimate until they are drawn.

import { useLayoutEffect, useRef, useState, type UIEvent } from 'react';
import { updateComment, type CommentCollection, type LineComment } from '../review/lineComments';

/** The height of a comment not yet drawn: one line of text with its target and actions. */
const ESTIMATED_HEIGHT = 96;
/** As `.comment-list`'s row gap. */
const GAP = 8;
/** Comments drawn beyond each edge of the view, so that a quick scroll shows no gap. */
const OVERSCAN = 6;
/** Before the box has been measured (and in a test's document), this much is taken as in view. */
const FALLBACK_VIEWPORT = 800;

type Change = (change: (all: CommentCollection) => CommentCollection) => void;

export interface CommentListProps {
  readonly comments: readonly LineComment[];
  readonly editing: { id: string; text: string } | null;
  readonly onEdit: (editing: { id: string; text: string } | null) => void;
  readonly onReveal: (comment: LineComment) => void;
  readonly onChange: Change;
}

/** The first index whose comment ends below `y`, by binary search over the running tops. */
function firstBelow(tops: readonly number[], y: number): number {
  let lo = 0;
  let hi = tops.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1]! <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function CommentList(props: CommentListProps) {
  const { comments } = props;
  const box = useRef<HTMLDivElement>(null);
  const [heights, setHeights] = useState<ReadonlyMap<string, number>>(() => new Map());
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(FALLBACK_VIEWPORT);

  // tops[i] is where comment i begins; tops[n] is the height of the whole list.
  const tops = new Array<number>(comments.length + 1);
  tops[0] = 0;
  comments.forEach((c, i) => {
    tops[i + 1] = tops[i]! + (heights.get(c.id) ?? ESTIMATED_HEIGHT) + GAP;
  });
  const first = Math.max(0, firstBelow(tops, scrollTop) - OVERSCAN);
  const last = Math.min(comments.length, firstBelow(tops, scrollTop + viewport) + 1 + OVERSCAN);

  // After each drawing of other comments, their heights are measured; a change draws again.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    if (element.clientHeight > 0) setViewport(element.clientHeight);
    setHeights((known) => {
      let next: Map<string, number> | null = null;
      for (const row of element.querySelectorAll<HTMLElement>('[data-comment-id]')) {
        const id = row.dataset.commentId!;
        const height = row.offsetHeight;
        if (height > 0 && known.get(id) !== height) {
          next ??= new Map(known);
          next.set(id, height);
        }
      }
      return next ?? known;
    });
  }, [first, last, comments, props.editing]);

  const onScroll = (event: UIEvent<HTMLDivElement>) => setScrollTop(event.currentTarget.scrollTop);

  return (
    <div className="comment-scroller" ref={box} onScroll={onScroll}>
      <ul
        className="comment-list"
        style={{ paddingTop: tops[first], paddingBottom: tops[comments.length]! - tops[last]! }}
        aria-setsize={comments.length}
      >
        {comments.slice(first, last).map((c, i) => (
          <CommentItem key={c.id} comment={c} position={first + i + 1} {...props} />
        ))}
      </ul>
    </div>
  );
}

function CommentItem({
  comment: c,
  position,
  editing,
  onEdit,
  onReveal,
  onChange,
}: CommentListProps & { comment: LineComment; position: number }) {
  return (
    <li
      data-comment-id={c.id}
      aria-posinset={position}
      className={c.resolved ? 'resolved' : undefined}
    >
      <button type="button" className="comment-target" onClick={() => onReveal(c)}>
        {c.side === 'left' ? '変更前' : '変更後'} · 行 {c.lineNo}
      </button>
      {editing?.id === c.id ? (
        <textarea
          aria-label="コメントを編集"
          value={editing.text}
          onChange={(e) => onEdit({ id: c.id, text: e.target.value })}
          onBlur={() => {
            const edited = editing.text.trim();
            onChange((all) =>
              updateComment(all, c.id, (x) => (edited ? { ...x, text: edited } : null)),
            );
            onEdit(null);
          }}
        />
      ) : (
        <p className="comment-text">{c.text}</p>
      )}
      <span className="side-panel-hint">{c.createdAt}</span>
      <div className="comment-actions">
        <button
          type="button"
          className="link-button"
          onClick={() =>
            onChange((all) => updateComment(all, c.id, (x) => ({ ...x, resolved: !x.resolved })))
          }
        >
          {c.resolved ? '未解決に戻す' : '解決'}
        </button>
        <button
          type="button"
          className="link-button"
          onClick={() => onEdit({ id: c.id, text: c.text })}
        >
          編集
        </button>
        <button
          type="button"
          className="link-button"
          onClick={() => onChange((all) => updateComment(all, c.id, () => null))}
        >
          削除
        </button>
      </div>
    </li>
  );
}
