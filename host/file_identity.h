// SPDX-License-Identifier: MIT
// FileIdentity: what tells two open files apart on their host, so that the
// tool never empties the file it is reading.
//
// A file is named by a volume and an ID on it, in up to two forms: on Windows
// the 128-bit file ID (which ReFS needs) and the older 64-bit file index; on
// POSIX device and inode, in the preferred form only. A form the host could
// not tell is not known. Beside them stands a regular file's stamp: its size
// and when it was last written, in the host's finest unit. Pipes, FIFOs,
// sockets and devices have none.
//
// compareIds() compares the preferred forms when both files have them, else
// the fallback forms; when neither pair is known the answer is kUnknown, which
// callers must treat as "the same file". compareIdentities() also takes a
// file on another volume with the book's stamp for the same file.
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
  struct Stamp {
    bool known = false;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // nanoseconds (POSIX) or 100 ns (Windows) since an epoch

    bool operator==(const Stamp&) const = default;
  };
  Form preferred;
  Form fallback;
  Stamp stamp;
};

enum class Sameness { kSame, kDifferent, kUnknown };

// The preferred forms of `a` and `b` when both have them, else their
// fallback forms; nullptr when neither pair is known.
[[nodiscard]] inline const FileIdentity::Form* formToCompare(const FileIdentity& a,
                                                             const FileIdentity& b) {
  if (a.preferred.known && b.preferred.known) return &a.preferred;
  if (a.fallback.known && b.fallback.known) return &a.fallback;
  return nullptr;
}

// The same file by its volume and ID alone: for where a false "same" would
// itself do harm, such as reading a book from another file's offset.
[[nodiscard]] inline Sameness compareIds(const FileIdentity& a, const FileIdentity& b) {
  const FileIdentity::Form* mine = formToCompare(a, b);
  if (mine == nullptr) return Sameness::kUnknown;
  const FileIdentity::Form& theirs = mine == &a.preferred ? b.preferred : b.fallback;
  return *mine == theirs ? Sameness::kSame : Sameness::kDifferent;
}

// One file reached through two mounts shows itself under two volumes: an
// overlay's merged path and its upper or lower layer (whose inode numbers
// may differ too, after a copy-up or with xino), NFS mounted from the same
// machine, a FUSE pass-through, two Samba shares of one folder (whose volume
// serials come from the shares' names). So for keeping the book whole, a
// file on another volume with the same size and time of last write is taken
// as the same file, whatever its ID. A false "same" needs two distinct files
// on two volumes that agree in size and in time to the host's finest unit
// (a copy that kept the book's time, say); the user can then remove the CSV
// first. A false "different" would empty the book, but no longer alone:
// before an existing file is emptied its bytes are compared with the book's
// (app/csv_creation.cpp), which holds for every alias whatever its file
// system says. This rule stays for what is decided before a file is opened
// for writing (on an overlay, opening would copy the book up), and for an
// alias whose bytes cannot be read. Empty files are not
// taken for one another so: two made in the same tick of a coarse clock
// agree in both, and emptying an empty book loses nothing.
[[nodiscard]] inline Sameness compareIdentities(const FileIdentity& a, const FileIdentity& b) {
  const Sameness by_id = compareIds(a, b);
  if (by_id != Sameness::kDifferent) return by_id;
  const FileIdentity::Form* mine = formToCompare(a, b);
  const FileIdentity::Form& theirs = mine == &a.preferred ? b.preferred : b.fallback;
  const bool other_volume = mine->volume != theirs.volume;
  const bool same_content = a.stamp.known && a.stamp.size > 0 && a.stamp == b.stamp;
  return other_volume && same_content ? Sameness::kSame : Sameness::kDifferent;
}

}  // namespace kavro
