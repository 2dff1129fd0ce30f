#!/usr/bin/env bash
# Every text kalvento-cli can say, in its sources and its headers, has its Japanese in
# cli/po/ja.po, none of them fuzzy: a new text in the code that nobody translated would come out
# in English under a Japanese locale.
#
#   CatalogueTest.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source"
xgettext --language=C++ --keyword=_ --keyword=N_ --keyword=ngettext:1,2 --from-code=UTF-8 \
    -o "$work/texts.pot" cli/*.cpp cli/*.h
msgcmp cli/po/ja.po "$work/texts.pot"
fuzzy=$(msgattrib --only-fuzzy --no-obsolete cli/po/ja.po)
untranslated=$(msgattrib --untranslated --no-obsolete cli/po/ja.po)
[ -z "$fuzzy" ] || { echo "fuzzy texts in ja.po:"; echo "$fuzzy"; exit 1; }
[ -z "$untranslated" ] || { echo "texts without Japanese in ja.po:"; echo "$untranslated"; exit 1; }
msgfmt --check --output-file=/dev/null cli/po/ja.po
echo "catalogue ok: $(grep -c '^msgid ' cli/po/ja.po) texts"
