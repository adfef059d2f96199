#!/usr/bin/env bash
# Reads title sets in the viewer as a person would, with real X events on a virtual X server:
# for the sample title set and each golden set it opens the set, shows a contents entry, follows
# a jump and goes back, opens a popup and closes it, zooms, selects a paragraph with the mouse,
# copies it and pastes it into LibreOffice Writer; in the sample it also opens the graphic
# viewer from the hotspot on the fort's plan. Each step leaves a screenshot, listed with what it
# should show in build/walkthrough/SET/steps.txt; a step whose effect is missing says FAILED
# there and the script ends with status 1.
#
#   scripts/walkthrough.sh [TITLE_SET_DIR...]   (default: the sample and ../shared/golden/*)
#
# Run on demand; it is not part of ctest. It installs what it needs with apt-get (Xvfb,
# xdotool, ImageMagick, xclip, and Writer's X plug-in where LibreOffice is installed without
# it); without LibreOffice the paste is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

install_packages() {
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq "$@" >/dev/null
  elif command -v sudo >/dev/null; then sudo apt-get install -y -qq "$@" >/dev/null
  else echo "walkthrough.sh: please install $*" >&2; exit 1; fi
}
missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v import >/dev/null || missing+=(imagemagick)
command -v xclip >/dev/null || missing+=(xclip)
# Writer needs its X window plug-in: Debian's "nogui" LibreOffice has none.
if command -v soffice >/dev/null && ! ls /usr/lib/libreoffice/program/libvclplug_* >/dev/null 2>&1; then
  missing+=(--no-install-recommends libreoffice-writer)
fi
if [ ${#missing[@]} -gt 0 ]; then install_packages "${missing[@]}"; fi
# ImageMagick's own convert (another program of that name may come first on the PATH).
imconvert=$(command -v convert-im6.q16 || command -v magick || echo /usr/bin/convert)

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target tomebox sample_letters >/dev/null

sets=("$@")
if [ ${#sets[@]} -eq 0 ]; then
  sets=("$root/build/samples/letters")
  for d in "$root"/../shared/golden/*/; do
    [ -f "$d/contents.lkt" ] && sets+=("$(cd "$d" && pwd)")
  done
fi

work=$(mktemp -d /tmp/walkthrough.XXXXXX)
pids=()
cleanup() {
  # Only what this script started, newest first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -- "${pids[$i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display_no=${WALK_DISPLAY:-97}
while [ -e "/tmp/.X11-unix/X$display_no" ] || [ -e "/tmp/.X$display_no-lock" ]; do display_no=$((display_no + 1)); done
Xvfb ":$display_no" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display_no"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Pixel questions about screenshots, answered from ImageMagick's PPM output.
cat >"$work/look.py" <<'EOF'
import subprocess, sys

def load(path):
    data = subprocess.run([sys.argv[1], path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    parts, pos = [], 0
    while len(parts) < 4:  # magic, width, height, maximum
        while data[pos:pos + 1].isspace(): pos += 1
        start = pos
        while not data[pos:pos + 1].isspace(): pos += 1
        parts.append(data[start:pos])
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[pos + 1:]

def px(img, x, y):
    w, h, d = img
    i = (y * w + x) * 3
    return d[i], d[i + 1], d[i + 2]

def area(args):
    return [int(a) for a in args]

cmd, rest = sys.argv[2], sys.argv[3:]
if cmd == "links":  # green runs (the sample's links): "jump|popup X Y", underlined ones are jumps
    img = load(rest[0]); x0, y0, x1, y1 = area(rest[1:5])
    green = lambda p: p[1] >= 90 and p[0] < 80 and p[2] < 80
    rows = {y: [x for x in range(x0, x1) if green(px(img, x, y))] for y in range(y0, y1)}
    y = y0
    while y < y1:
        if not rows[y]: y += 1; continue
        band = []
        while y < y1 and rows[y]: band.append(y); y += 1
        xs = sorted({x for b in band for x in rows[b]})
        groups, cur = [], [xs[0]]
        for x in xs[1:]:
            if x - cur[-1] > 8: groups.append(cur); cur = [x]
            else: cur.append(x)
        groups.append(cur)
        for g in groups:
            a, b = g[0], g[-1]
            under = any(sum(1 for x in rows[r] if a <= x <= b) >= 0.8 * (b - a + 1) for r in band)
            mid = band[len(band) // 2] if not under else band[0] + (len(band) - 2) // 2
            print("jump" if under else "popup", (a + b) // 2, mid)
elif cmd == "lines":  # bands of dark pixels (lines of text): "TOP BOTTOM FIRST_X LAST_X"
    img = load(rest[0]); x0, y0, x1, y1 = area(rest[1:5])
    dark = lambda p: sum(p) < 300
    y = y0
    while y < y1:
        xs = [x for x in range(x0, x1) if dark(px(img, x, y))]
        if not xs or len(xs) > 0.9 * (x1 - x0): y += 1; continue
        top, first, last = y, min(xs), max(xs)
        while y < y1:
            xs = [x for x in range(x0, x1) if dark(px(img, x, y))]
            if not xs or len(xs) > 0.9 * (x1 - x0): break
            first, last = min(first, min(xs)), max(last, max(xs)); y += 1
        print(top, y - 1, first, last)
elif cmd == "rule":  # the first row below Y0 that is dark almost all across (a pane border)
    img = load(rest[0]); x0, y0, x1, y1 = area(rest[1:5])
    for y in range(y0, y1):
        if sum(1 for x in range(x0, x1) if sum(px(img, x, y)) < 300) > 0.9 * (x1 - x0):
            print(y); break
elif cmd == "differs":  # share of the pixels of an area that differ between two shots
    a, b = load(rest[0]), load(rest[1]); x0, y0, x1, y1 = area(rest[2:6])
    n = sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2) if px(a, x, y) != px(b, x, y))
    print("%.4f" % (n / max(1, ((y1 - y0) // 2) * ((x1 - x0) // 2))))
elif cmd == "find":  # where a picture's longest black row lies: the picture's offset "X Y"
    pic, img = load(rest[0]), load(rest[1]); x0, y0, x1, y1 = area(rest[2:6])
    def longest(im, ys, xa, xb):
        best = (0, 0, 0)
        for y in ys:
            run = 0
            for x in range(xa, xb):
                run = run + 1 if sum(px(im, x, y)) < 100 else 0
                if run > best[0]: best = (run, x - run + 1, y)
        return best
    n, bx, by = longest(pic, range(pic[1]), 0, pic[0])
    m, sx, sy = longest(img, range(y0, y1), x0, x1)
    if abs(n - m) <= 2: print(sx - bx, sy - by)
EOF
look() { python3 "$work/look.py" "$imconvert" "$@"; }

failures=0
for set in "${sets[@]}"; do
  set=$(cd "$set" && pwd)
  name=$(basename "$set")
  out="$root/build/walkthrough/$name"
  rm -rf "$out"; mkdir -p "$out"
  steps="$out/steps.txt"
  : >"$steps"
  echo "== $name ($set)"
  note() { echo "$1" | tee -a "$steps"; }
  shot() { import -window root "$out/$1.png"; note "$1.png: $2"; }
  fail() { note "FAILED: $1"; failures=$((failures + 1)); }
  changed() {  # SHOT_A SHOT_B: did the topic pane change?
    [ "$(look differs "$out/$1.png" "$out/$2.png" $pane | awk '{print ($1 > 0.002)}')" = 1 ]
  }

  cfg="$work/cfg-$name"; mkdir -p "$cfg"
  (cd "$root/build" && exec app/tomebox --no-splash --config-dir "$cfg" "$set") >"$out/tomebox.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name '^tomebox - ' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { fail "no viewer window for $name"; kill "$app_pid" 2>/dev/null || true; continue; }
  sleep 2
  # With no window manager the keyboard focus is given by hand.
  xdotool windowfocus "$win" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y, WIDTH, HEIGHT
  wx=$X; wy=$Y
  at() { echo $((wx + $1)) $((wy + $2)); }  # a point of the main window on the screen
  click() { xdotool mousemove $(at "$1" "$2") click 1; sleep "${3:-0.8}"; }
  # The topic panel (control 102) and the form's buttons, as laid out in a 1024 x 720 window.
  pane="$(at 241 137) $(at 1004 677)"
  shot 01-open "the set opened on its contents topic, the contents tree on the left"

  # A contents entry: the first topic of the first volume. (Arrow keys scroll the topic from
  # any control, the tree included, so the tree is used with the mouse.) Tree rows are 11
  # pixels apart: the contents entry at 90, the first volume at 101.
  # A folder row met on the way is opened with a double click and the row below it tried.
  click 102 90
  click 11 101 0.5
  shown=""
  for row in 112 123 134 145; do
    click 102 "$row" 1.2
    import -window root "$out/02-contents-entry.png"
    if changed 01-open 02-contents-entry; then shown=$row; break; fi
    xdotool mousemove $(at 102 "$row") click --repeat 2 --delay 80 1; sleep 0.6
  done
  note "02-contents-entry.png: the first volume opened in the tree and its first topic (row at y=${shown:-none}) shown"
  [ -n "$shown" ] || fail "the contents entry showed nothing new"

  # Back to the contents topic, then a jump from it.
  click 547 97 1.2
  shot 03-back "Back: the contents topic again"
  changed 03-back 01-open && fail "Back did not return to the contents topic"
  read -r p1x p1y <<<"$(at 241 137)"; read -r p2x p2y <<<"$(at 1004 677)"
  rule=$(look rule "$out/03-back.png" "$p1x" $((p1y + 4)) "$p2x" "$p2y" || true)
  srtop=$(( ${rule:-$p1y} + 2 ))
  jumped=""
  jump=$(look links "$out/03-back.png" "$p1x" "$srtop" "$p2x" "$p2y" | awk '$1 == "jump" {print $2, $3; exit}')
  if [ -n "$jump" ]; then
    xdotool mousemove $jump click 1; sleep 1.2
    shot 04-jump "a jump (green, underlined) followed: its topic shown"
    changed 03-back 04-jump && jumped=1
  else
    # Links drawn like text: try the lines of the contents topic until one leads elsewhere.
    while read -r top bottom first last; do
      [ $((bottom - top)) -ge 6 ] || continue
      xdotool mousemove $(((first + last) / 2)) $(((top + bottom) / 2)) click 1; sleep 1.2
      import -window root "$work/try.png"
      if [ "$(look differs "$out/03-back.png" "$work/try.png" $pane | awk '{print ($1 > 0.05)}')" = 1 ]; then
        cp "$work/try.png" "$out/04-jump.png"
        note "04-jump.png: the line at y=$(((top + bottom) / 2)) of the contents topic is a jump: its topic shown"
        jumped=1; break
      fi
    done < <(look lines "$out/03-back.png" "$p1x" "$srtop" "$p2x" "$p2y" | tail -n +2 | head -n 12)
  fi
  [ -n "$jumped" ] || fail "no jump could be followed from the contents topic"
  click 547 97 1.2
  shot 05-back "Back after the jump: the contents topic again"
  changed 05-back 03-back && fail "Back after the jump did not return"

  # A popup, where the contents topic has one; a click elsewhere closes it.
  popup=$(look links "$out/05-back.png" "$p1x" "$srtop" "$p2x" "$p2y" | awk '$1 == "popup" {print $2, $3; exit}')
  if [ -n "$popup" ]; then
    xdotool mousemove $popup click 1; sleep 1
    shot 06-popup "a popup (green, not underlined) opened under the pointer, borderless, with its note"
    changed 05-back 06-popup || fail "the popup did not open"
    click 700 600 1
    shot 07-popup-closed "a click outside the popup closed it; the topic is as before"
    changed 05-back 07-popup-closed && fail "the popup did not close"
  else
    note "(no popup: the contents topic of $name has no popup hotspot)"
  fi

  # Zoom: six clicks on the spin's upper arrow (130 %), then back down to 100 %.
  for _ in 1 2 3 4 5 6; do click 626 86 0.4; done
  sleep 0.8
  shot 08-zoom-130 "the topic at 130 %, the spin showing 130, text sharp"
  changed 05-back 08-zoom-130 || fail "zoom changed nothing"
  for _ in 1 2 3 4 5 6; do click 626 98 0.4; done
  sleep 0.8

  # Copy a paragraph: drag over the first paragraph of the scrolling region, then Ctrl+C.
  import -window root "$work/before-select.png"
  mapfile -t bands < <(look lines "$work/before-select.png" "$p1x" "$srtop" "$p2x" "$p2y")
  if [ ${#bands[@]} -gt 0 ]; then
    read -r t1 b1 f1 l1 <<<"${bands[0]}"
    end_line=${bands[0]}
    if [ ${#bands[@]} -gt 1 ]; then
      read -r t2 b2 f2 l2 <<<"${bands[1]}"
      [ $((t2 - b1)) -le 6 ] && end_line=${bands[1]}  # the paragraph's second line
    fi
    read -r te be fe le <<<"$end_line"
    xdotool mousemove $((f1 + 1)) $(((t1 + b1) / 2)) mousedown 1
    xdotool mousemove $(((f1 + le) / 2)) $(((t1 + be) / 2)); sleep 0.2
    xdotool mousemove $((le + 4)) $(((te + be) / 2)) mouseup 1; sleep 0.5
    xdotool key ctrl+c; sleep 0.5
    shot 09-selection "the paragraph selected (inverted) and copied with Ctrl+C"
    targets=$(xclip -o -selection clipboard -t TARGETS 2>/dev/null | tr '\n' ' ' || true)
    xclip -o -selection clipboard >"$out/clipboard.txt" 2>/dev/null || true
    note "clipboard formats: $targets"
    note "clipboard text: $(head -c 300 "$out/clipboard.txt" | tr '\n' ' ')"
    [ -s "$out/clipboard.txt" ] || fail "nothing was copied"
    echo "$targets" | grep -q 'text/rtf\|text/richtext\|application/rtf' || fail "no rich text on the clipboard"
  else
    fail "no text to select in the scrolling region"
  fi

  # Paste into LibreOffice Writer.
  if command -v soffice >/dev/null && [ -s "$out/clipboard.txt" ]; then
    lo="$work/lo-$name"
    setsid soffice --writer --norestore --nologo -env:UserInstallation="file://$lo" \
      >"$work/soffice.log" 2>&1 &
    lo_pid=$!
    pids+=("$lo_pid")
    writer=""
    for _ in $(seq 120); do
      writer=$(xdotool search --name 'LibreOffice Writer' 2>/dev/null | head -n 1) && [ -n "$writer" ] && break
      sleep 0.5
    done
    if [ -n "$writer" ]; then
      sleep 4
      xdotool windowraise "$writer" 2>/dev/null || true
      eval "$(xdotool getwindowgeometry --shell "$writer")"
      xdotool windowfocus "$writer" 2>/dev/null || true
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1; sleep 0.5
      xdotool key ctrl+v; sleep 3
      shot 10-writer "the paragraph pasted into a new LibreOffice Writer document, in the title's fonts"
    else
      fail "LibreOffice Writer did not open"
    fi
    kill -- -"$lo_pid" 2>/dev/null || true
    sleep 1
  else
    note "(paste into LibreOffice Writer skipped: soffice not found or nothing copied)"
  fi

  # The graphic viewer, from the hotspot on the sample's plan of the fort (Volume III, notes).
  if [ -f "$set/GRAPHICS/fort.bmp" ]; then
    xdotool windowraise "$win" 2>/dev/null || true
    xdotool windowfocus "$win" 2>/dev/null || true
    # Close the first volume, open the third and its notes, and pick "Fort Anselm" by typing
    # its name in the tree (the short tree would have to scroll to show it).
    click 11 101 0.5
    click 11 123 0.5
    click 31 145 0.5
    click 102 145 0.5
    xdotool type --delay 80 "Fort"; sleep 1.2
    shot 11-fort "the note on Fort Anselm, with the plan of the fort at the left"
    offset=$(look find "$set/GRAPHICS/fort.bmp" "$out/11-fort.png" "$p1x" "$srtop" "$p2x" "$p2y" || true)
    if [ -n "$offset" ]; then
      read -r ox oy <<<"$offset"
      xdotool mousemove $((ox + 113)) $((oy + 69)) click 1  # the store
      viewer=""
      for _ in $(seq 50); do
        viewer=$(xdotool search --name '^Graphic Viewer$' 2>/dev/null | head -n 1) && [ -n "$viewer" ] && break
        sleep 0.1
      done
      sleep 1
      shot 12-graphic-viewer "the graphic viewer with the plan at 100 %"
      if [ -n "$viewer" ]; then
        eval "$(xdotool getwindowgeometry --shell "$viewer")"
        for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((X + 9)) $((Y + 10)) click 1; sleep 0.3; done
        sleep 0.5
        shot 13-graphic-zoom "the plan zoomed to 200 %, kept at the centre"
        xdotool key Escape 2>/dev/null || true; sleep 0.8
        shot 14-graphic-closed "Escape closed the viewer; the note as before"
        xdotool search --name '^Graphic Viewer$' >/dev/null 2>&1 && fail "Escape did not close the graphic viewer"
      else
        fail "the graphic viewer did not open from the plan's hotspot"
      fi
    else
      fail "the plan of the fort was not found on the screen"
    fi
  fi

  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
done

echo "screenshots and steps: build/walkthrough/"
if [ "$failures" -gt 0 ]; then
  echo "walkthrough.sh: $failures step(s) failed; see steps.txt" >&2
  exit 1
fi
