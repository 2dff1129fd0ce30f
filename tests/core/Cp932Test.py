#!/usr/bin/env python3
"""Every double-byte code of CP932 as kalvento reads it against Python's own cp932 codec: the
same character for each of the 9,604 codes both read, and no code that only one of them reads.

    Cp932Test.py PRINT_CP932
"""
import subprocess
import sys


def main():
    printed = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    wrong = []
    codes = 0
    for line in printed.splitlines():
        code, utf8 = line.split()
        try:
            python = bytes.fromhex(code).decode("cp932")
        except UnicodeDecodeError:
            python = None
        ours = None if utf8 == "-" else bytes.fromhex(utf8).decode("utf-8")
        codes += ours is not None
        if ours != python:
            wrong.append((code, ours, python))
    for code, ours, python in wrong[:20]:
        print(f"{code}: kalvento {ours!r}, Python {python!r}")
    if wrong or codes != 9604:
        print(f"FAIL: {len(wrong)} codes differ; kalvento reads {codes}")
        return 1
    print(f"all {codes} double-byte codes as Python reads them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
