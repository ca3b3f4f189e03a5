// A finished native comparison on screen: the diff screen over the session's
// rows, with the counts, the encoding and the banners only a native result
// has. The rows come block by block as they come into view; steps, search and
// the change list are the engine's.

import { useEffect, useMemo } from 'react';
import type { ScreenBanner } from '../text/presentation/DiffScreen';
import { identicalBannerText, lineEndingBannerText } from '../text/presentation/diffTexts';
import { PagedDiffScreen, type CommandTargetSink } from '../text/presentation/PagedDiffScreen';
import type { ScreenDecorations } from '../text/presentation/screenDecorations';
import type { DiffViewOptions } from '../text/presentation/viewOptions';
import { invokeCommand } from './bridge';
import type { NativeEngineApi } from './nativeApi';
import type { ComparisonSummary, Layout } from './nativeCommands';
import {
  encodingLabelText,
  encodingOnlyBannerText,
  encodingTitleText,
  invalidBytesBannerText,
  invalidByteMarks,
} from './nativeEncoding';
import { BLOCK_ROWS, NativeRowCache } from './nativeRowCache';
import { nativeRowSource } from './nativeRowSource';
import { NativeSearch, type NativeSearchApi } from './nativeSearch';
import './nativeText.css';

export type { CommandTargetSink };

/** Digits grouped by three; the web engine's number formatting has no locale data here. */
export function grouped(n: number): string {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

export const bridgeSearchApi: NativeSearchApi = {
  start: (args) => invokeCommand('native_start_search', args),
  status: (searchId) => invokeCommand('native_get_search_status', { searchId }),
  cancel: (searchId) => invokeCommand('native_cancel_search', { searchId }).then(() => undefined),
  release: (searchId) => invokeCommand('native_release_search', { searchId }).then(() => undefined),
};

export type NativeViewOptions = Pick<
  DiffViewOptions,
  'unified' | 'showInlineDiff' | 'showWhitespace' | 'wrapLines' | 'rowHeight'
>;

export interface NativeDiffViewProps {
  readonly api: NativeEngineApi;
  readonly searchApi: NativeSearchApi;
  readonly sessionId: string;
  readonly summary: ComparisonSummary;
  readonly leftName: string;
  readonly rightName: string;
  readonly options: NativeViewOptions;
  readonly onOptionsChange: (change: Partial<NativeViewOptions>) => void;
  readonly active: boolean;
  readonly results?: CommandTargetSink;
  readonly decorations?: ScreenDecorations;
}

/** A new result or layout starts afresh at its first change. */
export function NativeDiffView(props: NativeDiffViewProps) {
  const layout: Layout = props.options.unified ? 'unified' : 'split';
  return <NativeDiffLayout key={`${props.sessionId}:${layout}`} {...props} layout={layout} />;
}

function NativeDiffLayout(props: NativeDiffViewProps & { readonly layout: Layout }) {
  const { api, sessionId, summary, options, layout } = props;
  const source = useMemo(() => {
    const cache = new NativeRowCache(
      layout,
      summary[layout === 'unified' ? 'unifiedRowCount' : 'splitRowCount'],
      (start, limit) => api.getPage(sessionId, layout, start, limit),
    );
    const search = new NativeSearch({
      api: props.searchApi,
      sessionId,
      layout,
      wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    });
    return {
      cache,
      search,
      rows: nativeRowSource({
        summary,
        layout,
        cache,
        search,
        findChange: (from, direction) => api.findChange(sessionId, layout, from, direction),
        listChanges: (start, limit, position) =>
          api.listChanges(sessionId, layout, start, limit, position),
      }),
    };
  }, [api, props.searchApi, sessionId, layout, summary]);
  useEffect(
    () => () => {
      source.cache.dispose();
      source.search.close();
    },
    [source],
  );

  const { stats } = summary;
  const banners: ScreenBanner[] = [];
  if (summary.changeCount === 0) {
    banners.push({ tone: 'identical', text: identicalBannerText(source.rows.rowCount) });
  }
  const eolBanner = lineEndingBannerText(summary.leftEol, summary.rightEol);
  if (eolBanner !== null) banners.push({ tone: 'warning', text: eolBanner });
  for (const text of [encodingOnlyBannerText(summary), invalidBytesBannerText(summary)]) {
    if (text !== null) banners.push({ tone: 'warning', text });
  }
  const encodingLabel = encodingLabelText(summary);
  const { onOptionsChange } = props;

  return (
    <PagedDiffScreen
      source={source.rows}
      unified={layout === 'unified'}
      leftName={props.leftName}
      rightName={props.rightName}
      options={{
        ...options,
        changesOnly: false,
        foldUnchanged: false,
        foldContext: 0,
      }}
      onOptionsChange={(next) =>
        onOptionsChange({
          unified: next.unified,
          showInlineDiff: next.showInlineDiff,
          showWhitespace: next.showWhitespace,
          wrapLines: next.wrapLines,
        })
      }
      banners={banners}
      counter={
        <span className="native-counts" aria-label="差分の件数">
          <span className="native-count native-count--added">+{grouped(stats.added)}</span>
          <span className="native-count native-count--removed">−{grouped(stats.removed)}</span>
          <span className="native-count native-count--modified">~{grouped(stats.modified)}</span>
          <span className="native-count">全 {grouped(source.rows.rowCount)} 行</span>
        </span>
      }
      toolbarExtras={
        encodingLabel !== null && (
          <span className="native-encoding" title={encodingTitleText(summary) ?? undefined}>
            {encodingLabel}
          </span>
        )
      }
      marks={invalidByteMarks}
      decorations={props.decorations}
      active={props.active}
      results={props.results}
      className="native-diff-view"
      rootProps={{ 'data-native-session': sessionId, 'data-block-rows': BLOCK_ROWS }}
    />
  );
}
