// SPDX-License-Identifier: MIT
// FileIdentity: what tells two open files apart on their host, so that the
// tool never empties the file it is reading.
//
// A file is named by a volume and an ID on it, in up to two forms: on Windows
// the 128-bit file ID (which ReFS needs) and the older 64-bit file index; on
// POSIX device and inode, in the preferred form only. A form the host could
// not tell is not known. compareIdentities() compares the preferred forms
// when both files have them, else the fallback forms; when neither pair is
// known the answer is kUnknown, which callers must treat as "the same file".
#pragma once

#include <cstdint>

namespace kavro {

struct FileIdentity {
  struct Form {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t id_high = 0;
    std::uint64_t id_low = 0;

    bool operator==(const Form&) const = default;
  };
  Form preferred;
  Form fallback;
};

enum class Sameness { kSame, kDifferent, kUnknown };

[[nodiscard]] inline Sameness compareIdentities(const FileIdentity& a, const FileIdentity& b) {
  const FileIdentity::Form* mine = &a.preferred;
  const FileIdentity::Form* theirs = &b.preferred;
  if (!mine->known || !theirs->known) {
    mine = &a.fallback;
    theirs = &b.fallback;
  }
  if (!mine->known || !theirs->known) return Sameness::kUnknown;
  return *mine == *theirs ? Sameness::kSame : Sameness::kDifferent;
}

}  // namespace kavro
