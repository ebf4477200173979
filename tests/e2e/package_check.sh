#!/usr/bin/env bash
# Checks a built package without installing it into the system: its file list, the desktop entry
# and AppStream data, its dependencies, and that the unpacked executable starts and keeps running.
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

files=$(dpkg-deb -c "$deb")
for f in ./usr/bin/qelbo ./usr/share/applications/ru.qelbo.desktop.desktop \
  ./usr/share/metainfo/ru.qelbo.desktop.metainfo.xml \
  ./usr/share/icons/hicolor/128x128/apps/ru.qelbo.desktop.png \
  ./usr/share/icons/hicolor/scalable/apps/ru.qelbo.desktop.svg; do
  grep -q " $f\$" <<<"$files" || { echo "в пакете нет $f"; exit 1; }
done
if grep -q "qelbo-account-service" <<<"$files"; then echo "в пакет попал сервер для разработки"; exit 1; fi
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libqt6widgets6" <<<"$depends" || { echo "зависимости без Qt: $depends"; exit 1; }
grep -q "qt6-translations-l10n" <<<"$depends" || { echo "зависимости без переводов Qt: $depends"; exit 1; }

dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/ru.qelbo.desktop.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/ru.qelbo.desktop.metainfo.xml" >/dev/null

# The installed executable starts on a screenless machine and keeps running, with a home of its own.
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
"$root/usr/bin/qelbo" &
pid=$!
sleep 3
kill -0 "$pid" || { echo "установленная программа не запустилась"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "пакет в порядке: $(basename "$deb"), $(du -k "$deb" | cut -f1) КиБ; зависимости: $depends"
