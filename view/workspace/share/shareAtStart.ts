// A share link the window was opened with: the fragment form, or the older
// query form until it expires. Pure: it reads an address and says what to
// open and what the address becomes afterwards.

import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { decodeSharePayload, type SharePayload } from './shareCodec';

/** The older query form stops being read from this moment on. */
export const QUERY_FORM_EXPIRY = Date.parse('2026-10-01T00:00:00+09:00');

export const SHARE_EXPIRED = '旧形式の共有 URL は期限切れです';
export const SHARE_EXPIRED_DESCRIPTION =
  '送信者に、共有パネルから新しい #d= 形式のリンクを再発行してもらってください。';
export const SHARE_FULL_DESCRIPTION =
  '比較を1件閉じてからページを再読み込みすると、共有URLを開けます。';
export const SHARE_ADDED = '共有URLを新しい比較タブで開きました';
export const SHARE_REPLACED = '共有URLから差分を読み込みました';
export const SHARE_QUERY_OPENED = '旧形式の共有 URL を読み込みました';
export const SHARE_QUERY_OPENED_DESCRIPTION =
  'クエリ形式は 2026 年 10 月 1 日に廃止します。共有パネルから新しいリンクを再発行してください。';

export type ShareAtStart =
  | { readonly kind: 'none' }
  | { readonly kind: 'expired'; readonly cleanedUrl: string }
  | {
      readonly kind: 'open';
      readonly form: 'fragment' | 'query';
      readonly payload: SharePayload;
      /** The address without the link; null when it would not change. */
      readonly cleanedUrl: string | null;
    };

export interface StartAddress {
  readonly href: string;
}

/** The address with "d" gone from the query and the fragment cleared. */
function cleaned(url: URL): string {
  const next = new URL(url.href);
  next.searchParams.delete('d');
  next.hash = '';
  return next.href.replace(/#$/u, '');
}

export function readShareAtStart(address: StartAddress, now: number): ShareAtStart {
  let url: URL;
  try {
    url = new URL(address.href);
  } catch {
    return { kind: 'none' };
  }
  const fragment = new URLSearchParams(url.hash.replace(/^#/u, ''));
  const fragmentValue = fragment.get('d');
  if (fragmentValue !== null) {
    const payload = decodeSharePayload(fragmentValue);
    if (!payload) return { kind: 'none' };
    const target = cleaned(url);
    return {
      kind: 'open',
      form: 'fragment',
      payload,
      cleanedUrl: target === url.href ? null : target,
    };
  }
  const queryValue = url.searchParams.get('d');
  if (queryValue === null) return { kind: 'none' };
  if (now >= QUERY_FORM_EXPIRY) return { kind: 'expired', cleanedUrl: cleaned(url) };
  const payload = decodeSharePayload(queryValue);
  if (!payload) return { kind: 'none' };
  return { kind: 'open', form: 'query', payload, cleanedUrl: cleaned(url) };
}

export function workspaceForShare(payload: SharePayload): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    inputStage: 'results',
    leftFile: { content: payload.leftContent, filename: payload.leftFilename },
    rightFile: { content: payload.rightContent, filename: payload.rightFilename },
  };
}
