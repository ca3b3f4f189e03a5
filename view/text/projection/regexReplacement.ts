// The replacement syntax of a `regexReplace` rule. It is expanded here rather
// than by String.prototype.replace so that the group rules stay exactly ours:
//   $$        a dollar sign
//   $&        the match
//   $`        the text before the match
//   $'        the text after the match
//   $n, $nn   a numbered group: two digits when that group exists, else one
//             digit when that group exists, else a literal dollar sign
//   $<name>   the named group (when the pattern has a group of that name)
// Any other dollar sign is literal; a group that did not take part is empty.

export function expandReplacement(
  replacement: string,
  match: RegExpExecArray,
  input: string,
): string {
  if (replacement.indexOf('$') < 0) return replacement;
  const groupCount = match.length - 1;
  const matched = match[0];
  const position = match.index;
  let out = '';
  let i = 0;
  while (i < replacement.length) {
    const c = replacement[i];
    if (c !== '$' || i + 1 >= replacement.length) {
      out += c;
      i++;
      continue;
    }
    const next = replacement[i + 1] as string;
    if (next === '$') {
      out += '$';
      i += 2;
    } else if (next === '&') {
      out += matched;
      i += 2;
    } else if (next === '`') {
      out += input.slice(0, position);
      i += 2;
    } else if (next === "'") {
      out += input.slice(position + matched.length);
      i += 2;
    } else if (next >= '0' && next <= '9') {
      const one = next.charCodeAt(0) - 48;
      const second = replacement[i + 2];
      const two =
        second !== undefined && second >= '0' && second <= '9'
          ? one * 10 + second.charCodeAt(0) - 48
          : -1;
      if (two >= 1 && two <= groupCount) {
        out += match[two] ?? '';
        i += 3;
      } else if (one >= 1 && one <= groupCount) {
        out += match[one] ?? '';
        i += 2;
      } else {
        out += '$';
        i++;
      }
    } else if (next === '<') {
      const close = replacement.indexOf('>', i + 2);
      const name = close < 0 ? null : replacement.slice(i + 2, close);
      const groups = match.groups;
      if (name !== null && groups !== undefined && Object.hasOwn(groups, name)) {
        out += groups[name] ?? '';
        i = close + 1;
      } else {
        out += '$';
        i++;
      }
    } else {
      out += '$';
      i++;
    }
  }
  return out;
}
