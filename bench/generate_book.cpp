// SPDX-License-Identifier: MIT
// Writes the benchmark's address book (book_maker.h) to a file.
//
// Usage: generate_book OUTPUT SIZE   (SIZE in bytes, or with K, M or G)
// The book ends at the first whole entry that reaches SIZE.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/book_maker.h"

namespace {

using kavro::bench::appendEntry;
using kavro::bench::Random;

bool parseSize(const char* text, unsigned long long& size) {
  char* end = nullptr;
  size = std::strtoull(text, &end, 10);
  if (end == text) return false;
  std::string_view unit(end);
  if (unit == "K")
    size <<= 10;
  else if (unit == "M")
    size <<= 20;
  else if (unit == "G")
    size <<= 30;
  else if (!unit.empty())
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long size = 0;
  if (argc != 3 || !parseSize(argv[2], size)) {
    std::fprintf(stderr, "usage: generate_book OUTPUT SIZE[K|M|G]\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  Random random;
  std::string piece;
  unsigned long long written = 0;
  while (written < size) {
    piece.clear();
    while (piece.size() < (1u << 20) && written + piece.size() < size) appendEntry(random, piece);
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      std::perror(argv[1]);
      return 1;
    }
    written += piece.size();
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
