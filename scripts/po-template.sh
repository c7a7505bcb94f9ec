#!/bin/bash
# po/natspline.pot, the template of the message catalogues, made from the texts the sources mark
# (tr("...") and marked("...")) by xgettext. `scripts/po-template.sh` writes it when its messages
# changed; `scripts/po-template.sh --check` only says whether it is current (exit 1 when not).
# After a change, `msgmerge --update po/LANG.po po/natspline.pot` brings each catalogue along.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(natspline VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
made=$(mktemp)
trap 'rm -f "$made"' EXIT
find task platform screens spline \( -name '*.cc' -o -name '*.h' \) ! -name '*_test.cc' |
  LC_ALL=C sort |
  xgettext --files-from=- --language=C++ --from-code=UTF-8 --keyword --keyword=tr --keyword=marked \
    --add-comments=TRANSLATORS: --add-location=file --package-name=natspline \
    --package-version="$version" --msgid-bugs-address="maintainers@natspline.invalid" \
    --copyright-holder="the natspline authors" --output="$made"
# The template is current when it differs only in the time it was made.
same() { diff -q <(grep -v '^"POT-Creation-Date:' "$1") <(grep -v '^"POT-Creation-Date:' "$2") >/dev/null; }
if [ "${1:-}" = --check ]; then
  if [ -f po/natspline.pot ] && same "$made" po/natspline.pot; then exit 0; fi
  echo "po/natspline.pot is not current: run scripts/po-template.sh (and msgmerge the catalogues)" >&2
  diff <(grep -v '^"POT-Creation-Date:' po/natspline.pot 2>/dev/null) <(grep -v '^"POT-Creation-Date:' "$made") >&2 || true
  exit 1
fi
if [ ! -f po/natspline.pot ] || ! same "$made" po/natspline.pot; then cp "$made" po/natspline.pot; fi
