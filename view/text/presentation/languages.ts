// Language of a file for syntax colouring, chosen by its extension.

export type SyntaxLanguage =
  | 'typescript'
  | 'tsx'
  | 'javascript'
  | 'jsx'
  | 'python'
  | 'ruby'
  | 'java'
  | 'c'
  | 'cpp'
  | 'csharp'
  | 'go'
  | 'rust'
  | 'php'
  | 'html'
  | 'css'
  | 'scss'
  | 'json'
  | 'yaml'
  | 'markdown'
  | 'bash'
  | 'sql'
  | 'xml'
  | 'swift'
  | 'kotlin'
  | 'dart'
  | 'markup'
  | 'objective-c'
  | 'objective-cpp'
  | 'lua'
  | 'perl'
  | 'r'
  | 'scala'
  | 'haskell'
  | 'elixir'
  | 'erlang'
  | 'clojure'
  | 'fsharp'
  | 'vb'
  | 'zig'
  | 'toml'
  | 'ini'
  | 'properties'
  | 'make'
  | 'cmake'
  | 'dockerfile'
  | 'diff'
  | 'powershell'
  | 'bat'
  | 'groovy'
  | 'jsonc'
  | 'less'
  | 'sass'
  | 'graphql'
  | 'proto'
  | 'latex'
  | 'terraform'
  | 'glsl'
  | 'julia'
  | 'ocaml'
  | 'nim';

const BY_EXTENSION: Readonly<Record<string, SyntaxLanguage>> = {
  ts: 'typescript',
  tsx: 'tsx',
  js: 'javascript',
  jsx: 'jsx',
  py: 'python',
  rb: 'ruby',
  java: 'java',
  c: 'c',
  cpp: 'cpp',
  cs: 'csharp',
  go: 'go',
  rs: 'rust',
  php: 'php',
  html: 'html',
  css: 'css',
  scss: 'scss',
  json: 'json',
  yaml: 'yaml',
  yml: 'yaml',
  md: 'markdown',
  sh: 'bash',
  bash: 'bash',
  zsh: 'bash',
  sql: 'sql',
  xml: 'xml',
  swift: 'swift',
  kt: 'kotlin',
  dart: 'dart',
  vue: 'markup',
  svelte: 'markup',
  // Beyond the list above: headers and the other spellings of the same
  // languages, then common languages and file formats of their own.
  h: 'cpp',
  hpp: 'cpp',
  hh: 'cpp',
  hxx: 'cpp',
  'h++': 'cpp',
  cc: 'cpp',
  cxx: 'cpp',
  'c++': 'cpp',
  ipp: 'cpp',
  inl: 'cpp',
  tpp: 'cpp',
  cu: 'cpp',
  m: 'objective-c',
  mm: 'objective-cpp',
  mjs: 'javascript',
  cjs: 'javascript',
  mts: 'typescript',
  cts: 'typescript',
  pyi: 'python',
  pyw: 'python',
  rake: 'ruby',
  gemspec: 'ruby',
  htm: 'html',
  xhtml: 'html',
  svg: 'xml',
  xsd: 'xml',
  xsl: 'xml',
  xslt: 'xml',
  plist: 'xml',
  csproj: 'xml',
  xaml: 'xml',
  markdown: 'markdown',
  mdown: 'markdown',
  mkd: 'markdown',
  mkdn: 'markdown',
  ksh: 'bash',
  kts: 'kotlin',
  jsonc: 'jsonc',
  json5: 'jsonc',
  lua: 'lua',
  pl: 'perl',
  pm: 'perl',
  r: 'r',
  scala: 'scala',
  sc: 'scala',
  hs: 'haskell',
  ex: 'elixir',
  exs: 'elixir',
  erl: 'erlang',
  hrl: 'erlang',
  clj: 'clojure',
  cljs: 'clojure',
  edn: 'clojure',
  fs: 'fsharp',
  fsx: 'fsharp',
  vb: 'vb',
  zig: 'zig',
  toml: 'toml',
  ini: 'ini',
  cfg: 'ini',
  properties: 'properties',
  mk: 'make',
  mak: 'make',
  cmake: 'cmake',
  dockerfile: 'dockerfile',
  diff: 'diff',
  patch: 'diff',
  ps1: 'powershell',
  psm1: 'powershell',
  bat: 'bat',
  cmd: 'bat',
  groovy: 'groovy',
  gradle: 'groovy',
  less: 'less',
  sass: 'sass',
  graphql: 'graphql',
  gql: 'graphql',
  proto: 'proto',
  tex: 'latex',
  tf: 'terraform',
  glsl: 'glsl',
  vert: 'glsl',
  frag: 'glsl',
  jl: 'julia',
  ml: 'ocaml',
  mli: 'ocaml',
  nim: 'nim',
};

/** Files known by their whole name rather than an extension (compared lower-cased). */
const BY_NAME: Readonly<Record<string, SyntaxLanguage>> = {
  makefile: 'make',
  gnumakefile: 'make',
  dockerfile: 'dockerfile',
  'cmakelists.txt': 'cmake',
};

/** Null means plain text. */
export function languageForFileName(fileName: string): SyntaxLanguage | null {
  const base = fileName.slice(fileName.lastIndexOf('/') + 1).toLowerCase();
  if (Object.hasOwn(BY_NAME, base)) return BY_NAME[base]!;
  const dot = fileName.lastIndexOf('.');
  if (dot === -1) return null;
  const extension = fileName.slice(dot + 1).toLowerCase();
  return Object.hasOwn(BY_EXTENSION, extension) ? BY_EXTENSION[extension]! : null;
}
