#!/usr/bin/python3
"""Writes the language file of the built-in texts, as the program's store
writes it, straight from the committed table text/langtexts_table.cpp.

The result is the golden file tests/fixtures/lang/builtin_english.txt that the
test of the store's writer compares byte for byte. The file format: the
byte-order mark FF FE, then UTF-16LE text with CRLF line ends; per section of
the store, in table order, a "[Section]" line, one "Key=*Text #note" line per
text (the star marks a text not yet translated; a line feed in a text is
written as backslash and n; " #note" only when the text has a note), and an
empty line.

Usage: /usr/bin/python3 tools/langfile_golden.py [table.cpp] [output.txt]
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIT = r'L"((?:\\.|[^"\\])*)"'
SECTION_ROW = re.compile(r'^\s*\{S::(\w+), ' + LIT + r', (true|false)\},$')
TEXT_ROW = re.compile(r'^\s*\{T::\w+, S::(\w+), ' + LIT + r', ' + LIT + r', (?:' + LIT +
                      r'|nullptr), (true|false), (\d+)\},$')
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


def read_table(path):
    sections = []  # (id, name, in_store) in table order
    texts = {}     # section id -> [(order, key, text, note)]
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = SECTION_ROW.match(line)
            if m:
                sections.append((m.group(1), unescape(m.group(2)), m.group(3) == 'true'))
                continue
            m = TEXT_ROW.match(line)
            if not m and line.lstrip().startswith('{T::'):
                sys.exit('row not understood: ' + line.strip())
            if m:
                sid, key, text, note, _shared, order = m.groups()
                texts.setdefault(sid, []).append(
                    (int(order), unescape(key), unescape(text),
                     None if note is None else unescape(note)))
    return sections, texts


def language_file(sections, texts):
    lines = []
    for sid, name, in_store in sections:
        if not in_store:
            continue
        lines.append('[' + name + ']')
        for _order, key, text, note in sorted(texts.get(sid, [])):
            line = key + '=*' + text.replace('\n', '\\n')
            if note is not None:
                line += ' #' + note
            lines.append(line)
        lines.append('')
    return b'\xff\xfe' + ''.join(l + '\r\n' for l in lines).encode('utf-16-le')


def main():
    table = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'text', 'langtexts_table.cpp')
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        ROOT, 'tests', 'fixtures', 'lang', 'builtin_english.txt')
    sections, texts = read_table(table)
    rows = sum(len(v) for v in texts.values())
    if not sections or rows == 0:
        sys.exit('no rows found in ' + table)
    with open(out, 'wb') as f:
        f.write(language_file(sections, texts))
    print(f'{out}: {len(sections)} sections, {rows} texts')


if __name__ == '__main__':
    main()
