#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The CSV opened in a real spreadsheet as the documents tell users to open
# it: a Shift-JIS address book is converted by the built tool, and headless
# LibreOffice Calc opens the CSV with the import options that README.md and
# the manual pages give (the one string after --infilter= that they all
# quote) and writes the cells out again as UTF-8; each cell must be the
# book's line, as typed. A plain open must not give them (leading zeros and
# the characters lost), so that the check can fail.
#   bash tests/spreadsheet_test.sh [TOOL]   (TOOL: build/test/kavro2csv)
# Without soffice (Debian's libreoffice-calc-nogui) it says so and passes,
# except in CI (CI=true), where it fails.
set -euo pipefail
top=$(pwd -P)
tool=$(realpath "${1:-build/test/kavro2csv}")
if ! command -v soffice >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "FAILED: soffice not found: install Debian's libreoffice-calc-nogui (.ci/setup does)"
    exit 1
  fi
  echo "skipped: soffice not found (Debian's libreoffice-calc-nogui)"
  exit 0
fi

# The import options, as the documents quote them: --infilter="CSV:..." in
# README.md (both languages) and both manual pages, all the same. Their
# tokens: 44 the comma separates, 34 the double quote quotes, 64 Japanese
# (Shift-JIS), 1 from the first line, 1/2/2/2/3/2 columns 1 to 3 as text.
documents=(README.md README.md doc/kavro2csv.1 doc/ja/kavro2csv.1)
options=""
for document in $(printf '%s\n' "${documents[@]}" | sort -u); do
  wanted=$(printf '%s\n' "${documents[@]}" | grep -cx "$document")
  found=$(grep -o 'infilter="CSV:[^"]*"' "$top/$document" |
    sed 's/.*infilter="CSV:\(.*\)"/\1/' || true)
  if [ "$(grep -c . <<<"$found")" -lt "$wanted" ]; then
    echo "FAILED: $document gives LibreOffice's import options (--infilter=\"CSV:...\") fewer than $wanted times"
    exit 1
  fi
  for each in $found; do
    options=${options:-$each}
    [ "$each" = "$options" ] ||
      { echo "FAILED: $document gives the options $each, another document $options"; exit 1; }
  done
done
echo "the documents' import options: CSV:$options"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The book, ten entries of three lines: kanji whose second Shift-JIS byte is
# 0x5C (表 ソ 能 十 予 構), postcodes, phone numbers with and without hyphens
# and with a leading zero, an empty second line, numbers and dates that a
# spreadsheet would make its own, and the full-width comma and quotes that
# the documents advise.
lines=(
  "表 孝之" "〒060-0001 北海道札幌市中央区北1条西2丁目，時計台ビル3F" "090-1234-5678"
  "能登 ソニア" "〒100-0005 東京都千代田区丸の内1-9-1" "09012345678"
  "十河 予史" "" "0120-123-456"
  "山田 太郎" "〒530-0001 大阪府大阪市北区梅田3-1-1" "06-6345-1234"
  "鈴木 花子" "京都府京都市下京区東塩小路町721-1" "0751234567"
  "佐藤 一郎" "〒980-0021 宮城県仙台市青葉区中央1-1-1" "022-222-3333"
  "株式会社”構想表計算” 御中" "〒810-0001 福岡県福岡市中央区天神1-1-1" "092-711-4111"
  "高橋 美穂" "1985/04/01 生まれ" "0312345678"
  "伊藤 誠" "〒001-0010 北海道札幌市北区北10条西4丁目" "1/2"
  "渡辺 徹" "1-2" "001234"
)
for line in "${lines[@]}"; do printf '%s\r\n' "$line"; done | iconv -f UTF-8 -t CP932 >"$work/book.txt"
[ "$(tr -cd '\134' <"$work/book.txt" | wc -c)" -ge 6 ] ||
  { echo "FAILED: the book lacks its 0x5C second bytes"; exit 1; }
# The cells as Calc writes them out: each quoted, tab between, one row a line.
for ((i = 0; i < ${#lines[@]}; i += 3)); do
  printf '"%s"\t"%s"\t"%s"\n' "${lines[i]}" "${lines[i + 1]:- }" "${lines[i + 2]}"
done >"$work/expected.txt"

(cd "$work" && printf 'book.txt\r\naddress.csv\r\n' | "$tool" >/dev/null)

cells() {  # cells NAME [IMPORT-OPTIONS]: the CSV's cells in Calc, as UTF-8, in NAME.txt
  local infilter=()
  [ -z "${2:-}" ] || infilter=("--infilter=CSV:$2")
  mkdir -p "$work/$1"
  # A profile and a home of its own: none of the user's settings, nothing
  # left behind, and root's or another run's profile never shared.
  (cd "$work" && HOME="$work/home" timeout 300 soffice "-env:UserInstallation=file://$work/profile" \
    --headless "${infilter[@]}" \
    --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,true' \
    --outdir "$work/$1" address.csv >"$work/$1.log" 2>&1) ||
    { cat "$work/$1.log"; echo "FAILED: soffice did not convert"; exit 1; }
  tr -d '\r' <"$work/$1/address.csv" >"$work/$1.txt"
}

cells documented "$options"
if ! diff -u "$work/expected.txt" "$work/documented.txt"; then
  echo "FAILED: opened with the documents' options, Calc's cells (+) are not the book's lines (-)"
  exit 1
fi
echo "with the documents' options, every cell is the book's line, as typed"
cells plain
if cmp -s "$work/expected.txt" "$work/plain.txt"; then
  echo "FAILED: a plain open gives the book's lines too: the test cannot tell the options' worth"
  exit 1
fi
echo "a plain open does not (the check above can fail): $(sed -n 2p "$work/plain.txt")"
