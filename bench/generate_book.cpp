// SPDX-License-Identifier: MIT
// Writes the benchmark's address book (book_maker.h) to a file, in one of
// the shapes that bench/run.sh times.
//
// Usage: generate_book OUTPUT SIZE [SHAPE]   (SIZE in bytes, or with K, M or
// G; SHAPE short, the default, long, lf, half-empty or huge) The book ends at
// the first line end that reaches SIZE.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/book_maker.h"

namespace {

using kavro::bench::BookMaker;
using kavro::bench::BookShape;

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
  const auto shape = argc == 4 ? kavro::bench::bookShapeNamed(argv[3]) : BookShape::kShortLines;
  if (argc < 3 || argc > 4 || !parseSize(argv[2], size) || !shape) {
    std::fprintf(stderr,
                 "usage: generate_book OUTPUT SIZE[K|M|G] [short|long|lf|half-empty|huge]\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  BookMaker maker(*shape, size);
  std::string piece;
  while (maker.next(piece)) {
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      std::perror(argv[1]);
      return 1;
    }
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
