#!/usr/bin/env python3
"""Print every topic of the golden title sets to PDF with tomebox-cli and read the text back
with pdftotext (pages 300 px tall, so that long topics break several times): the topic's words (as `tomebox-cli text` gives them) must appear in order.

usage: check_print_pdf.py PATH-TO-tomebox-cli GOLDEN-DIR
"""
import json, os, subprocess, sys, tempfile

cli, gold = sys.argv[1], sys.argv[2]
sets = json.load(open(os.path.join(gold, 'expected.json')))['title_sets']
bad, total = [], 0


def squash(s):
    # Line ends may split words at optional hyphens; spaces and hyphens are not compared.
    return ''.join(ch for ch in s if not ch.isspace() and ch != '-')


with tempfile.TemporaryDirectory() as tmp:
    for name, t in sets.items():
        title = os.path.join(gold, name, t['title_file'])
        for tp in t['topics']:
            total += 1
            number = str(tp['number'])
            pdf = os.path.join(tmp, f'{name}-{number}.pdf')
            # Short pages, so that long topics break between lines several times.
            r = subprocess.run([cli, 'print', title, number, pdf, '--page-height', '300'], capture_output=True, timeout=120)
            if r.returncode:
                bad.append(f'{name} {number}: print failed: {r.stderr.decode()[-200:]}')
                continue
            got = squash(subprocess.run(['pdftotext', '-raw', pdf, '-'], capture_output=True).stdout.decode('utf-8'))
            text = json.loads(subprocess.run([cli, 'text', title, number, '--json'], capture_output=True).stdout)
            at = 0
            for word in (text['nsr'] + text['sr']).split():
                w = squash(word)
                if not w:
                    continue
                found = got.find(w, at)
                if found < 0:
                    bad.append(f'{name} {number}: "{word}" missing after {got[max(0, at - 40):at]!r}')
                    break
                at = found + len(w)

for b in bad[:20]:
    print(b)
print(f'print: {total - len(bad)}/{total} agree')
sys.exit(1 if bad or total == 0 else 0)
