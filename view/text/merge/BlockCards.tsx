// The row of block cards below the two-way panes: only the cards in view and
// 4 on each side are in the document (24 before the first measurement).

import { useLayoutEffect, useRef, useState } from 'react';
import { BLOCK_CHOICES, type BlockChoice, type MergeBlock } from './twoWayMerge';

export const CARD_WIDTH = 158;
const CARD_GAP = 8;
const CARD_STRIDE = CARD_WIDTH + CARD_GAP;
export const CARD_OVERSCAN = 4;
export const CARDS_UNMEASURED = 24;

export function cardWindow(count: number, scrollLeft: number, viewport: number | null) {
  if (viewport === null) return { start: 0, end: Math.min(count, CARDS_UNMEASURED) };
  const first = Math.floor(Math.max(0, scrollLeft) / CARD_STRIDE);
  const inView = Math.ceil(viewport / CARD_STRIDE) + 1;
  return {
    start: Math.max(0, first - CARD_OVERSCAN),
    end: Math.min(count, first + inView + CARD_OVERSCAN),
  };
}

export function BlockCards(props: {
  blocks: readonly MergeBlock[];
  choiceOf: (block: MergeBlock) => BlockChoice;
  labels: Readonly<Record<BlockChoice, string>>;
  onChoose: (block: MergeBlock, choice: BlockChoice) => void;
  onGoTo: (block: MergeBlock) => void;
}) {
  const { blocks } = props;
  const element = useRef<HTMLDivElement>(null);
  const [scrollLeft, setScrollLeft] = useState(0);
  const [viewport, setViewport] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = element.current;
    if (el === null) return;
    const measure = () => {
      if (el.clientWidth > 0) setViewport(el.clientWidth);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const win = cardWindow(blocks.length, scrollLeft, viewport);
  return (
    <div
      ref={element}
      className="kv-merge-cards"
      onScroll={(event) => setScrollLeft(event.currentTarget.scrollLeft)}
    >
      <div
        className="kv-merge-cards-track"
        style={{ width: Math.max(0, blocks.length * CARD_STRIDE - CARD_GAP) }}
      >
        {blocks.slice(win.start, win.end).map((block, i) => {
          const index = win.start + i;
          const number = index + 1;
          const chosen = props.choiceOf(block);
          return (
            <div
              key={block.start}
              className="kv-merge-card"
              style={{ left: index * CARD_STRIDE, width: CARD_WIDTH }}
            >
              <button
                type="button"
                className="kv-merge-card-title"
                title={`ブロック ${number} の行へ移動`}
                onClick={() => props.onGoTo(block)}
              >
                ブロック {number}
              </button>
              <div
                className="kv-merge-card-choices"
                role="radiogroup"
                aria-label={`ブロック ${number}`}
              >
                {BLOCK_CHOICES.map((choice) => (
                  <label
                    key={choice}
                    className={`kv-merge-choice${chosen === choice ? ' is-chosen' : ''}`}
                    title={`ブロック ${number} で ${props.labels[choice]} を採用`}
                  >
                    <input
                      type="radio"
                      name={`block-${block.start}`}
                      checked={chosen === choice}
                      onChange={() => props.onChoose(block, choice)}
                    />
                    {props.labels[choice]}
                  </label>
                ))}
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
