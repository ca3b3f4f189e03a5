import { describe, expect, it } from 'vitest';
import { createDefaultWorkspace, type ComparisonWorkspace } from './comparisonWorkspace';
import { isUnsaved, unsavedSides, withEditedText, withSavedText } from './sideEdits';

function fileTab(left: string, right: string): ComparisonWorkspace {
  const w = createDefaultWorkspace();
  return {
    ...w,
    leftFile: { content: left, filename: 'a.c', savedFile: { fileId: 'file-1', savedText: left } },
    rightFile: {
      content: right,
      filename: 'b.c',
      savedFile: { fileId: 'file-2', savedText: right },
    },
  };
}

describe('unsaved edits of a side', () => {
  it('are there while the text differs from what the file holds, and gone once it is back', () => {
    const w = fileTab('a\n', 'b\n');
    expect(unsavedSides(w)).toEqual([]);
    const edited = withEditedText(w, 'right', 'a\n');
    expect(unsavedSides(edited)).toEqual(['right']);
    expect(edited.rightFile.savedFile?.fileId).toBe('file-2');
    expect(unsavedSides(withEditedText(edited, 'right', 'b\n'))).toEqual([]);
  });

  it('are gone once saved', () => {
    const edited = withEditedText(fileTab('a\n', 'b\n'), 'left', 'x\n');
    const saved = withSavedText(edited, 'left', 'file-1', 'x\n');
    expect(isUnsaved(saved.leftFile)).toBe(false);
    expect(saved.leftFile.content).toBe('x\n');
  });

  it('are never claimed for a pasted text, which has no file to differ from', () => {
    const w = createDefaultWorkspace();
    const typed = withEditedText(w, 'left', 'typed');
    expect(unsavedSides(typed)).toEqual([]);
  });

  it('are kept as unsaved when the autosave brought them back', () => {
    const w = createDefaultWorkspace();
    expect(isUnsaved({ ...w.leftFile, unsavedRestored: true })).toBe(true);
  });

  it('leave the record as it is when nothing changes', () => {
    const w = fileTab('a\n', 'b\n');
    expect(withEditedText(w, 'left', 'a\n')).toBe(w);
  });
});
