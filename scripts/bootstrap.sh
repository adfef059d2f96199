#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quick when all are present.
set -euo pipefail
pkgs=(cmake ninja-build ccache g++ clang libclang-rt-14-dev
      qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev zlib1g-dev
      fonts-liberation2 python3 poppler-utils  # pdftotext reads printed topics back
      xdg-utils qt6-gtk-platformtheme qt6-wayland  # the viewer on a desktop: editors, theme, Wayland
      bible-kjv bible-kjv-text)  # the text of the large benchmark title
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
