// SPDX-License-Identifier: MIT
// Writes the CSV that the rules' model (tests/rules_model.h) makes of a
// book, for bench/run.sh to check the tool's against.
//
// Usage: model_csv BOOK CSV   (the whole book is held in memory: a small one)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/rules_model.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: model_csv BOOK CSV\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string csv = kavro::model::csv(book);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
  out.close();
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
