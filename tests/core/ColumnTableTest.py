#!/usr/bin/env python3
"""The columns of kalvento's table against Python's own Unicode data: every character that both
know (assigned in Python's unicodedata) takes 0 columns as a nonspacing or enclosing mark, a
format character but the soft hyphen, or a Hangul medial vowel or final consonant; 2 as a wide
or full-width character; 1 otherwise.

    ColumnTableTest.py PRINT_COLUMNS
"""
import subprocess
import sys
import unicodedata


def expected(code_point):
    character = chr(code_point)
    category = unicodedata.category(character)
    if category in ("Mn", "Me") or (category == "Cf" and code_point != 0xAD):
        return 0
    if 0x1160 <= code_point <= 0x11FF:
        return 0
    return 2 if unicodedata.east_asian_width(character) in ("W", "F") else 1


def main():
    printed = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    table = {int(code, 16): int(columns) for code, columns in (l.split() for l in printed.splitlines())}
    wrong = []
    known = 0
    for code_point in range(0x110000):
        if 0xD800 <= code_point <= 0xDFFF or unicodedata.category(chr(code_point)) == "Cn":
            continue  # surrogates, and what this Python's Unicode does not know yet
        known += 1
        if table.get(code_point, 1) != expected(code_point):
            wrong.append(code_point)
    for code_point in wrong[:20]:
        print(f"U+{code_point:04X} {unicodedata.name(chr(code_point), '?')}: "
              f"table {table.get(code_point, 1)}, Python {expected(code_point)}")
    if wrong:
        print(f"FAIL: {len(wrong)} of {known} characters differ (Unicode {unicodedata.unidata_version})")
        return 1
    print(f"column table agrees on {known} characters (Unicode {unicodedata.unidata_version})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
