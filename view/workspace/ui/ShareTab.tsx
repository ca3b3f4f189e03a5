// The share tab: the active comparison as a link that carries both texts in
// its fragment, its size, a copy button and a QR code for short links.

import QRCode from 'qrcode';
import { useEffect, useMemo, useRef, useState } from 'react';
import { isNativeSide } from '../model/inputFacts';
import type { ComparisonWorkspace } from '../model/comparisonWorkspace';
import {
  encodeSharePayload,
  MAX_SHARE_PAYLOAD_BYTES,
  MAX_SHARE_VALUE,
  shareLink,
  sizeGrade,
  utf8Length,
} from '../share/shareCodec';
import { formatBytes } from '../../contract/numberText';

/** The longest link a QR code is offered for. */
const QR_MAX_BYTES = 2953;

type Built =
  | { readonly kind: 'building' }
  | { readonly kind: 'too-large' }
  | { readonly kind: 'ready'; readonly link: string };

function buildLink(workspace: Pick<ComparisonWorkspace, 'leftFile' | 'rightFile'>): Built {
  const payload = {
    leftFilename: workspace.leftFile.filename,
    rightFilename: workspace.rightFile.filename,
    leftContent: workspace.leftFile.content,
    rightContent: workspace.rightFile.content,
  };
  // A link whose payload the reader would refuse is no link: it is not offered.
  if (utf8Length(JSON.stringify(payload)) > MAX_SHARE_PAYLOAD_BYTES) return { kind: 'too-large' };
  const value = encodeSharePayload(payload);
  if (value === null) return { kind: 'too-large' };
  const link = shareLink(window.location, value);
  return link.length > MAX_SHARE_VALUE ? { kind: 'too-large' } : { kind: 'ready', link };
}

const GRADE_TEXT = {
  ok: null,
  warn: 'URL が長めです。メールやチャットによっては途中で切れることがあります。',
  hot: 'URL がかなり長いです。共有先の長さ制限に注意してください。',
} as const;

export function ShareTab({ workspace }: { workspace: ComparisonWorkspace }) {
  const { leftFile, rightFile, mainTab } = workspace;
  const native = isNativeSide(leftFile) || isNativeSide(rightFile);
  const listMode = mainTab === 'folder' || mainTab === 'git';
  // The link follows the sides only; a result built for other sides reads as still building.
  const sides = useMemo(
    () => ({ leftFile, rightFile }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [leftFile.content, leftFile.filename, rightFile.content, rightFile.filename],
  );
  const [result, setResult] = useState<{ for: object; built: Built } | null>(null);
  const built: Built = result?.for === sides ? result.built : { kind: 'building' };
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (native || listMode) return;
    // Let "URL を生成中…" paint before compressing.
    const timer = setTimeout(() => setResult({ for: sides, built: buildLink(sides) }), 0);
    return () => clearTimeout(timer);
  }, [sides, native, listMode]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  let body;
  if (listMode) {
    body = (
      <p className="side-panel-empty">
        一覧からファイルを開くと、そのファイルの比較を URL で共有できます。
      </p>
    );
  } else if (native) {
    body = (
      <p className="side-panel-empty">
        大容量テキストは内容を画面側に保持しないため、URL で共有できません。
      </p>
    );
  } else if (built.kind === 'building') {
    body = <p className="side-panel-note">URL を生成中…</p>;
  } else if (built.kind === 'too-large') {
    body = (
      <div className="side-panel-note danger" role="alert">
        <strong>ファイルが大きすぎます</strong>
        <p>
          URL に収まる上限（約 60KB）を超えています。
          差分を絞り込むか、小さいファイルで試してください。
        </p>
      </div>
    );
  } else {
    const bytes = utf8Length(built.link);
    const grade = sizeGrade(bytes);
    body = (
      <>
        <dl className="share-facts">
          <dt>左</dt>
          <dd>{leftFile.filename}</dd>
          <dt>右</dt>
          <dd>{rightFile.filename}</dd>
          <dt>URL サイズ</dt>
          <dd className={`share-size grade-${grade}`} data-grade={grade}>
            {formatBytes(bytes)}
          </dd>
        </dl>
        {GRADE_TEXT[grade] && (
          <p className={`side-panel-note grade-${grade}`}>{GRADE_TEXT[grade]}</p>
        )}
        <div className="share-copy">
          <input
            readOnly
            className="share-link"
            aria-label="共有 URL"
            value={built.link}
            onClick={(e) => e.currentTarget.select()}
          />
          <button
            type="button"
            className="ghost-button"
            onClick={() => {
              void navigator.clipboard?.writeText(built.link).then(
                () => setCopied(true),
                () => setCopied(false),
              );
            }}
          >
            {copied ? 'コピー済' : 'コピー'}
          </button>
        </div>
        {bytes <= QR_MAX_BYTES ? <ShareQr link={built.link} /> : <QrUnavailable />}
        <p className="side-panel-hint">
          このリンクを開くと同じ差分比較が復元されます。 ファイル内容は URL フラグメント（#
          以降）に圧縮埋め込みされ、 サーバーには一切送信されません。
        </p>
      </>
    );
  }
  return (
    <section className="inspector-section" aria-label="共有">
      <h3>共有リンク</h3>
      {body}
    </section>
  );
}

function QrUnavailable() {
  return (
    <p className="side-panel-note share-qr-unavailable">
      QR コードは 2.9 KB までの URL に対応します。 現在の URL
      はそれより長いためコピーで共有してください。
    </p>
  );
}

function ShareQr({ link }: { link: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [failedLink, setFailedLink] = useState<string | null>(null);
  const failed = failedLink === link;
  useEffect(() => {
    if (!canvas.current) return;
    QRCode.toCanvas(canvas.current, link, {
      errorCorrectionLevel: 'M',
      margin: 0,
      width: 168,
      color: { dark: '#000000ff', light: '#ffffffff' },
    }).catch(() => setFailedLink(link));
  }, [link]);
  // A level-M symbol holds less than the size check allows; such a link gets the message.
  if (failed) return <QrUnavailable />;
  return (
    <figure className="share-qr">
      <canvas ref={canvas} width={168} height={168} aria-label="共有 URL の QR コード" role="img" />
      <figcaption className="side-panel-hint">
        スマートフォンで読み取ってリンクを別のコンピュータへ送ると、そこで kelvorin
        が同じ差分を開きます（スマートフォンでは開けません）。
      </figcaption>
    </figure>
  );
}
