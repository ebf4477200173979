#!/usr/bin/env bash
# Checks the newest Debian package that scripts/package left in build-package/ of the checkout; a
# checkout where no package was built skips (exit 77), since building one takes minutes of its own.
set -euo pipefail
source_dir=$1
deb=$(ls -t "$source_dir"/build-package/qelbo_*_amd64.deb 2>/dev/null | head -1 || true)
if [ -z "$deb" ]; then
  echo "пакет не собран (scripts/package): проверка пропущена"
  exit 77
fi
exec "$source_dir/tests/e2e/package_check.sh" "$deb"
