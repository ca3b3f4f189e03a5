// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createCodeEditor, editorLineSeparator, type CodeEditor } from './codeEditor';

let editor: CodeEditor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function open(text: string) {
  const onChange = vi.fn();
  const parent = document.createElement('div');
  document.body.append(parent);
  editor = createCodeEditor(parent, text, '右の編集', {
    onChange,
    onUndo: vi.fn(),
    onRedo: vi.fn(),
    onSave: vi.fn(),
    onSaveAs: vi.fn(),
  });
  return { editor, onChange };
}

describe('the code editor of a side', () => {
  it.each([
    ['LF', 'a\nb\n', '\n'],
    ['CRLF', 'a\r\nb\r\n', '\r\n'],
    ['lone CR', 'a\rb', '\r'],
    ['mixed', 'a\r\nb\n', '\n'],
    ['no break', 'a', '\n'],
  ])('splits a text with %s breaks at its own break', (_, text, separator) => {
    expect(editorLineSeparator(text)).toBe(separator);
  });

  it.each([
    ['LF', 'a\nb\n'],
    ['CRLF', 'a\r\nb\r\n'],
    ['lone CR', 'a\rb\r'],
    ['mixed', 'a\r\nb\nc\rd'],
    ['no final break', 'x\r\ny'],
    ['surrogate pairs', '𠮷\n😀'],
  ])('gives back the bytes of a %s text as they went in', (_, text) => {
    expect(open(text).editor.text()).toBe(text);
  });

  it('takes a text set from outside without reporting it as the user’s edit', () => {
    const { editor: e, onChange } = open('a\r\nb\r\n');
    e.setText('a\r\nX\r\nb\r\n');
    expect(e.text()).toBe('a\r\nX\r\nb\r\n');
    expect(onChange).not.toHaveBeenCalled();
  });
});
