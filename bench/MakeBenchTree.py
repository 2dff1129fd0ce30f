#!/usr/bin/env python3
"""Makes the git repository the tree benchmarks run over: FILES files of 1-20 KB in nested
folders, deterministic, with CR LF, LF and mixed line breaks, a few lone CRs, some binaries, a
.gitattributes and an .editorconfig, all committed.

    MakeBenchTree.py FOLDER [FILES]
"""
import os
import random
import subprocess
import sys

folder = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 80000
random.seed(0x4B414C56)  # "KALV": the same tree on every machine
words = [b"line", b"break", b"fold", b"KALVENTO", b"\xe6\x94\xb9\xe8\xa1\x8c", b"tree", b"code",
         b"int main(void)", b"return 0;", b"// a comment that runs on", b"{", b"}"]
os.makedirs(folder)
with open(os.path.join(folder, ".gitattributes"), "wb") as f:
    f.write(b"* text=auto\n*.bat eol=crlf\n*.sh eol=lf\n*.png binary\n")
with open(os.path.join(folder, ".editorconfig"), "wb") as f:
    f.write(b"root = true\n[*]\nend_of_line = lf\ninsert_final_newline = true\n"
            b"[*.md]\nmax_line_length = 100\n")
extensions = [".c", ".h", ".txt", ".md", ".bat", ".sh", ".py", ".png"]
for i in range(count):
    path = os.path.join(folder, "d%02d" % (i % 40), "e%02d" % (i // 40 % 50),
                        "f%05d%s" % (i, extensions[i % len(extensions)]))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    size = random.randint(1024, 20 * 1024)
    if path.endswith(".png"):
        data = bytes(random.getrandbits(8) for _ in range(64)) * (size // 64)
    else:
        kind = i % 5  # CR LF, LF, LF, mixed, a few lone CRs
        out = bytearray()
        line = 0
        while len(out) < size:
            out += b" ".join(random.choice(words) for _ in range(random.randint(1, 14)))
            line += 1
            if kind == 0 or (kind == 3 and line % 4 == 0):
                out += b"\r\n"
            elif kind == 4 and line % 50 == 0:
                out += b"\r"
            else:
                out += b"\n"
        data = bytes(out)
    with open(path, "wb") as f:
        f.write(data)
git = ["git", "-C", folder, "-c", "user.name=bench", "-c", "user.email=bench@example.invalid",
       "-c", "core.autocrlf=false"]
subprocess.run(git[:3] + ["init", "-q"], check=True)
subprocess.run(git + ["add", "-A"], check=True, stderr=subprocess.DEVNULL)
subprocess.run(git + ["commit", "-q", "-m", "tree"], check=True)
