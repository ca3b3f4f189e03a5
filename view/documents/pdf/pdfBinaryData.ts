// The library's data files, bundled with the program: the predefined CMaps
// that Japanese and other CJK text in fonts that are not embedded needs, and
// the two standard fonts that no system font stands in for. Loaded only when
// a document asks for one.

const CMAPS = import.meta.glob<string>('../../../node_modules/pdfjs-dist/cmaps/*.bcmap', {
  query: '?url',
  import: 'default',
  eager: true,
});
const FONTS = import.meta.glob<string>(
  '../../../node_modules/pdfjs-dist/standard_fonts/{FoxitSymbol,FoxitDingbats}.pfb',
  { query: '?url', import: 'default', eager: true },
);

const byFileName = (urls: Record<string, string>) =>
  new Map(Object.entries(urls).map(([path, url]) => [path.slice(path.lastIndexOf('/') + 1), url]));

const URLS: Readonly<Record<string, ReadonlyMap<string, string>>> = {
  cMapUrl: byFileName(CMAPS),
  standardFontDataUrl: byFileName(FONTS),
};

export function binaryDataUrl(kind: string, filename: string): string | undefined {
  return URLS[kind]?.get(filename);
}

export async function readBinaryData(url: string): Promise<Uint8Array> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}
