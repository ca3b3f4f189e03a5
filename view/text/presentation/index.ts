// What the rest of the view layer uses of the diff presentation.

export { DiffView, type DiffViewProps } from './DiffView';
export { ProfileBar, type ProfileBarProps } from './ProfileBar';
export type { LineNumberHooks } from './DiffRows';
export type {
  DiffResultsPublisher,
  OutlineItem,
  ResultsNavigation,
  ResultsOutline,
  RevealLine,
} from './resultsPublisher';
export {
  DEFAULT_DIFF_VIEW_OPTIONS,
  DEFAULT_ROW_HEIGHT,
  resolveViewOptions,
  type DiffViewOptions,
} from './viewOptions';
export { computeHunks, type Hunk, type HunkStatus } from './hunks';
export { deriveUnifiedRows, type UnifiedRow } from './unifiedRows';
export { lineEndingLabel, lineEndingBannerText } from './diffTexts';
export { DEFAULT_TEXT_PROFILE_ID, textProfiles } from './profileBarModel';
