import { EngineError } from '../contract/engineError';
import { computeResultHash, computeSettingsHash, textPrecisionEngine } from '../contract';
import { acceptTextProfile } from './profileAcceptance';
import { detectMovedBlocks, keyIds } from './movedBlocks';
import { profileLineKeys, profileRows } from './profileRows';
import { PROJECTION_POLICY_VERSION } from './projection/projectText';
import type { TextPrecisionRequest } from './precision/precisionResult';
import {
  defaultTextPrecisionRegistry,
  type TextPrecisionStrategyRegistry,
} from './precision/registry';
import { runTextPrecision } from './precision/textPrecisionEngine';
import type { TextDiffResult } from './textDiffTypes';

// Profile mode: the precision engine finds the changes on the projected
// texts, the rows show them on the input lines, and the evidence lets the
// user confirm that the same inputs, conditions and engine give this result.

export interface ProfileDiffOptions {
  readonly now?: () => Date;
  readonly randomUuid?: () => string;
  readonly registry?: TextPrecisionStrategyRegistry;
  /** Look for moved blocks after the rows are built. */
  readonly detectMoves?: boolean;
}

export class TextDiffRequestError extends EngineError {
  readonly code = 'TEXT_DIFF_REQUEST_INVALID';
  readonly category = 'input';
  readonly retryable = false;
}

export function diffTextWithProfile(
  leftText: string,
  rightText: string,
  profileValue: unknown,
  options: ProfileDiffOptions = {},
): TextDiffResult {
  const profile = acceptTextProfile(profileValue);
  const now = options.now ?? (() => new Date());
  const uuid = options.randomUuid ?? (() => crypto.randomUUID());
  const request: TextPrecisionRequest = {
    schemaVersion: 1,
    leftText,
    rightText,
    settings: profile.settings,
    context: {
      sessionId: `profile-run-${uuid()}`,
      leftArtifactId: 'left',
      rightArtifactId: 'right',
      detectedAt: now().toISOString(),
    },
  };
  if (request.context.leftArtifactId === request.context.rightArtifactId) {
    throw new TextDiffRequestError('左右のartifact IDは異なる必要があります');
  }
  const { result, projections, projectedChanges } = runTextPrecision(
    request,
    options.registry ?? defaultTextPrecisionRegistry,
  );
  const resultHash = computeResultHash({
    texts: { left: leftText, right: rightText },
    settings: profile.settings,
    engine: textPrecisionEngine(result.componentVersion, PROJECTION_POLICY_VERSION),
    changes: result.changes,
  });
  const rows = profileRows(leftText, rightText, projections, result.changes, projectedChanges);
  let movedBlocks = {};
  if (options.detectMoves === true) {
    const idOf = keyIds();
    const leftKeys = profileLineKeys(leftText, projections.left).map(idOf);
    const rightKeys = profileLineKeys(rightText, projections.right).map(idOf);
    movedBlocks = {
      movedBlocks: detectMovedBlocks(
        rows.lines,
        (lineNo) => leftKeys[lineNo - 1] as number,
        (lineNo) => rightKeys[lineNo - 1] as number,
      ),
    };
  }
  return {
    ...rows,
    ...movedBlocks,
    profileEvidence: {
      profileId: profile.id,
      revision: profile.revision,
      resultHash: resultHash.value,
      settingsHash: computeSettingsHash(profile.settings).value,
      changeCount: result.changes.length,
    },
  };
}
