#!/usr/bin/python3
"""Writes the language file of the built-in texts, as the program's store
writes it, straight from the committed rows text/langtexts.def.

The result is the golden file tests/fixtures/lang/builtin_english.txt that the
test of the store's writer compares byte for byte. The file format: the
byte-order mark FF FE, then UTF-16LE text with CRLF line ends; per section of
the store, in the order of its LANG_SECTION row, a "[Section]" line, one
"Key=*Text #note" line per text in row order (the star marks a text not yet
translated; a line feed in a text is written as backslash and n; " #note" only
when the text has a note), and an empty line.

Usage: /usr/bin/python3 tools/langfile_golden.py [langtexts.def] [output.txt]
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIT = r'L"((?:\\.|[^"\\])*)"'
NOTE = r'(?:' + LIT + r'|nullptr)'
SECTION_ROW = re.compile(r'^LANG_SECTION\((\w+), (true|false)\)$')
# Every text row: its section, its key (a name, or a literal for a text read
# by number), its text and note.
TEXT_ROWS = [
    re.compile(r'^LANG_(?:TEXT|TEXT_KEYWORD|SHARED)\((\w+), (\w+)(), ' + LIT + r', ' + NOTE + r'\)$'),
    re.compile(r'^LANG_TEXT_NUMBERED\((\w+), \w+, ()' + LIT + r', ' + LIT + r', ' + NOTE + r'\)$'),
    re.compile(r'^LANG_WORD\((\w+), (\w+)(), \w+, ' + LIT + r', ' + NOTE + r'\)$'),
]
ESCAPES = {'\\': '\\', '"': '"', 'n': '\n'}


def unescape(literal):
    out = []
    i = 0
    while i < len(literal):
        c = literal[i]
        if c == '\\':
            out.append(ESCAPES[literal[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_rows(path):
    sections = []  # (name, in_store) in row order
    texts = {}     # section name -> [(key, text, note)] in row order
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            m = SECTION_ROW.match(line)
            if m:
                sections.append((m.group(1), m.group(2) == 'true'))
                continue
            if not line.startswith('LANG_'):
                continue
            for row in TEXT_ROWS:
                m = row.match(line)
                if m:
                    break
            else:
                sys.exit('row not understood: ' + line)
            section, name, key, text, note = m.groups()
            texts.setdefault(section, []).append(
                (name or unescape(key), unescape(text), None if note is None else unescape(note)))
    return sections, texts


def language_file(sections, texts):
    lines = []
    for name, in_store in sections:
        if not in_store:
            continue
        lines.append('[' + name + ']')
        for key, text, note in texts.get(name, []):
            line = key + '=*' + text.replace('\n', '\\n')
            if note is not None:
                line += ' #' + note
            lines.append(line)
        lines.append('')
    return b'\xff\xfe' + ''.join(l + '\r\n' for l in lines).encode('utf-16-le')


def main():
    rows = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'text', 'langtexts.def')
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        ROOT, 'tests', 'fixtures', 'lang', 'builtin_english.txt')
    sections, texts = read_rows(rows)
    count = sum(len(v) for v in texts.values())
    if not sections or count == 0:
        sys.exit('no rows found in ' + rows)
    with open(out, 'wb') as f:
        f.write(language_file(sections, texts))
    print(f'{out}: {len(sections)} sections, {count} texts')


if __name__ == '__main__':
    main()
