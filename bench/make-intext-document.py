#!/usr/bin/env python3
"""A Japanese document of about SIZE bytes (UTF-8) for the terms-in-a-text
benchmarks: sentences of a glossary's headwords (random, seeded) joined by
particles, and one in eight words of kana the glossary may not hold.

    make-intext-document.py GLOSSARY-UTF8 SIZE OUT-UTF8 OUT-CP932 HEADWORDS
"""
import random
import sys

glossary, size, out_utf8, out_cp932, out_headwords = sys.argv[1:6]
size = int(size)
heads = []
with open(glossary, encoding="utf-8", errors="replace") as f:
    for line in f:
        head = line.split(" ", 1)[0].split("\t", 1)[0].strip()
        if head:
            heads.append(head)
with open(out_headwords, "w", encoding="utf-8") as f:
    f.write("\n".join(heads) + "\n")
rng = random.Random(20270103)
particles = ["の", "を", "に", "は", "が", "と", "で", "から", "まで", "も"]
kana = "あいうえおかきくけこさしすせそたちつてとなにぬねのまみむめもらりるれろ"
parts, total = [], 0
while total < size:
    words = []
    for _ in range(rng.randint(3, 9)):
        if rng.random() < 0.125:
            words.append("".join(rng.choice(kana) for _ in range(rng.randint(2, 4))))
        else:
            words.append(rng.choice(heads))
        words.append(rng.choice(particles))
    sentence = "".join(words[:-1]) + "。"
    encodable = sentence.encode("cp932", errors="ignore").decode("cp932")
    parts.append(encodable)
    total += len(encodable.encode("utf-8"))
    if rng.random() < 0.1:
        parts.append("\n")
text = "".join(parts)
with open(out_utf8, "w", encoding="utf-8") as f:
    f.write(text)
with open(out_cp932, "wb") as f:
    f.write(text.encode("cp932"))
