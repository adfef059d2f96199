#!/usr/bin/env bash
# Converts the RTF of every topic of the golden title sets with LibreOffice and holds the result
# against `tomebox-cli text`: the same text, and in HTML the fonts, bold and italic the RTF asks
# for. LibreOffice is large, so it is installed here on demand, not by bootstrap.sh.
#
# usage: scripts/check_rtf_libreoffice.sh [build/tools/tomebox-cli] [golden dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/tools/tomebox-cli}
gold=${2:-$here/../shared/golden}

if ! command -v soffice >/dev/null; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
    libreoffice-writer-nogui >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"  # a private LibreOffice profile
mkdir -p "$HOME" "$work/rtf" "$work/txt" "$work/html"

python3 - "$cli" "$gold" "$work" <<'PY'
import json, os, subprocess, sys
cli, gold, work = sys.argv[1:4]
sets = json.load(open(os.path.join(gold, 'expected.json')))['title_sets']
topics = []
for name, t in sets.items():
    title = os.path.join(gold, name, t['title_file'])
    for tp in t['topics']:
        base = f"{name}-{tp['number']}"
        rtf = subprocess.run([cli, 'rtf', title, str(tp['number'])], capture_output=True, check=True).stdout
        open(os.path.join(work, 'rtf', base + '.rtf'), 'wb').write(rtf)
        text = json.loads(subprocess.run([cli, 'text', title, str(tp['number']), '--json'],
                                         capture_output=True, check=True).stdout)
        topics.append((base, text['nsr'] + text['sr'], rtf.decode('cp1252')))
json.dump(topics, open(os.path.join(work, 'topics.json'), 'w'))
PY

soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir "$work/txt" "$work"/rtf/*.rtf >/dev/null 2>&1
soffice --headless --convert-to html --outdir "$work/html" "$work"/rtf/*.rtf >/dev/null 2>&1

python3 - "$work" <<'PY'
import html, json, os, re, sys
work = sys.argv[1]
bad, total = [], 0

def lines(s):
    s = s.replace('\ufeff', '').replace('\u00a0', ' ').replace('\r\n', '\n').replace('\r', '\n')
    return [l.rstrip() for l in s.rstrip().split('\n')]

for base, text, rtf in json.load(open(os.path.join(work, 'topics.json'))):
    total += 1
    txt = os.path.join(work, 'txt', base + '.txt')
    page = os.path.join(work, 'html', base + '.html')
    if not os.path.exists(txt) or not os.path.exists(page):
        bad.append(f'{base}: not converted')
        continue
    got, want = lines(open(txt, encoding='utf-8').read()), lines(text)
    if got != want:
        first = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
        bad.append(f'{base}: text differs at line {first}: {got[first:first+1]} vs {want[first:first+1]}')
        continue
    h = html.unescape(open(page, encoding='utf-8', errors='replace').read())
    faces = set(re.findall(r'\{\\f\d+\\f[a-z]+ ([^};]*);?\}', rtf))
    for face in faces:
        if face not in h:
            bad.append(f'{base}: font "{face}" lost')
    if re.search(r'\\b[\\ ]', rtf) and not re.search(r'<b>|font-weight: ?bold', h):
        bad.append(f'{base}: bold lost')
    if re.search(r'\\i[\\ ]', rtf) and not re.search(r'<i>|font-style: ?italic', h):
        bad.append(f'{base}: italic lost')


for b in bad[:20]:
    print(b)
print(f'rtf: {total - len({b.split(":")[0] for b in bad})}/{total} topics agree')
sys.exit(1 if bad or total == 0 else 0)
PY
