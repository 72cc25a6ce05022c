// SPDX-License-Identifier: MIT
// Every text the tool shows, in the two encodings it writes them in.
//
// kShiftJis holds the Shift-JIS (code page 932) bytes that files, pipes and
// Shift-JIS consoles receive, with the Japanese beside each: frame lines and
// the spacer are 42 bytes and 42 columns wide. kUtf8 holds the same texts for
// UTF-8 terminals; there the arrow takes one column instead of two, so the
// title has one more space to stay 42 columns wide. A literal is split where
// a hex escape would swallow the next character.
#pragma once

#include <array>
#include <string_view>

namespace kavro::texts {

struct Set {
  std::string_view frame_edge;
  std::string_view frame_side;
  std::string_view title;
  std::string_view spacer;
  std::string_view ask_book_name;
  std::string_view no_such_file;
  std::string_view ask_csv_name;
  std::string_view cannot_create;
  std::string_view same_file;
  std::string_view cannot_write;
  std::string_view cannot_read;
  std::string_view name_too_long;
  std::string_view out_of_memory;
  std::string_view press_enter_to_end;
};

// A message as the console shows it, line by line: after a spacer. The
// dialogue and the last word when memory runs out both lay messages out so.
constexpr std::array<std::string_view, 2> messageLines(const Set& set, std::string_view message) {
  return {set.spacer, message};
}

// Every text of a set, named, in order: set.*field is the text.
struct Field {
  std::string_view name;
  std::string_view Set::*text;
};
inline constexpr Field kFields[] = {
    {"frame edge", &Set::frame_edge},
    {"frame side", &Set::frame_side},
    {"title", &Set::title},
    {"spacer", &Set::spacer},
    {"ask book name", &Set::ask_book_name},
    {"no such file", &Set::no_such_file},
    {"ask csv name", &Set::ask_csv_name},
    {"cannot create", &Set::cannot_create},
    {"same file", &Set::same_file},
    {"cannot write", &Set::cannot_write},
    {"cannot read", &Set::cannot_read},
    {"name too long", &Set::name_too_long},
    {"out of memory", &Set::out_of_memory},
    {"press enter to end", &Set::press_enter_to_end},
};

// Each text is laid out by hand beside its Japanese.
// clang-format off
inline constexpr Set kShiftJis = {
    // ******************************************
    .frame_edge = "******************************************",
    // ***                                    ***
    .frame_side = "***                                    ***",
    // ***  KAVROアドレス帳→CSVファイル変換  ***
    .title = "***  KAVRO\x83" "A\x83h\x83\x8c\x83X\x92\xa0\x81\xa8" "CSV\x83t\x83@\x83"
        "C\x83\x8b\x95\xcf\x8a\xb7  ***",
    // 42 spaces, written around prompts and messages
    .spacer = "                                          ",
    // 変換前のファイル名を入力してください
    .ask_book_name = "\x95\xcf\x8a\xb7\x91O\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xf0"
        "\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2",
    // そのようなファイルは存在しません。
    .no_such_file = "\x82\xbb\x82\xcc\x82\xe6\x82\xa4\x82\xc8\x83t\x83@\x83" "C\x83\x8b\x82"
        "\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81" "B",
    // 変換後のファイル名を入力してください(最後に.csvを入力してください)
    .ask_csv_name = "\x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82"
        "\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(\x8d\xc5\x8c\xe3"
        "\x82\xc9.csv\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2)",
    // 変換後のファイルを作成できません。
    .cannot_create = "\x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d"
        "\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B",
    // 変換前と変換後に同じファイルは指定できません。
    .same_file = "\x95\xcf\x8a\xb7\x91O\x82\xc6\x95\xcf\x8a\xb7\x8c\xe3\x82\xc9\x93\xaf\x82"
        "\xb6\x83t\x83@\x83" "C\x83\x8b\x82\xcd\x8ew\x92\xe8\x82\xc5\x82\xab\x82\xdc\x82\xb9"
        "\x82\xf1\x81" "B",
    // 変換後のファイルに書き込めません。
    .cannot_write = "\x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f"
        "\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "B",
    // 変換前のファイルを読み込めません。
    .cannot_read = "\x95\xcf\x8a\xb7\x91O\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x93\xc7"
        "\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "B",
    // ファイル名が長すぎます。
    .name_too_long = "\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82"
        "\xdc\x82\xb7\x81" "B",
    // メモリが足りません。
    .out_of_memory = "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1"
        "\x81" "B",
    // Enterキーを押すと終了します。 (where the window would close at once)
    .press_enter_to_end = "Enter\x83L\x81[\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x8fI\x97\xb9\x82\xb5"
        "\x82\xdc\x82\xb7\x81" "B",
};

// clang-format on

inline constexpr Set kUtf8 = {
    .frame_edge = "******************************************",
    .frame_side = "***                                    ***",
    .title = "***  KAVROアドレス帳→CSVファイル変換   ***",
    .spacer = "                                          ",
    .ask_book_name = "変換前のファイル名を入力してください",
    .no_such_file = "そのようなファイルは存在しません。",
    .ask_csv_name = "変換後のファイル名を入力してください(最後に.csvを入力してください)",
    .cannot_create = "変換後のファイルを作成できません。",
    .same_file = "変換前と変換後に同じファイルは指定できません。",
    .cannot_write = "変換後のファイルに書き込めません。",
    .cannot_read = "変換前のファイルを読み込めません。",
    .name_too_long = "ファイル名が長すぎます。",
    .out_of_memory = "メモリが足りません。",
    .press_enter_to_end = "Enterキーを押すと終了します。",
};

}  // namespace kavro::texts
