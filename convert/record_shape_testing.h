// SPDX-License-Identifier: MIT
// For tests and the fuzzer: record shapes besides the tool's own, each built
// into an assembler of its own, so that the converter is seen to follow its
// one description whatever it says; and a way to run a check on each shape.
#pragma once

#include "convert/block_loop.h"
#include "convert/record_shape.h"

namespace kavro::testing {

// The tool's shape with an empty last line padded too: a wide chunk where
// the last line ends empty is then declined, since an empty third line
// writes more than its record's end.
inline constexpr RecordShape kPaddedLastLine{
    .lines_per_entry = 3,
    .empty_line_becomes = {" ", " ", " "},
    .joiner = ',',
    .record_end = dos::kLineEnd,
};

// Four lines, the columns padded unlike each other (not at all, with the
// byte the wide loop pads with, with another byte), the last with more than
// a byte, another joiner: the builder's tables, its test for declining a
// chunk and its padding are of no shape written by hand.
inline constexpr RecordShape kFourLines{
    .lines_per_entry = 4,
    .empty_line_becomes = {"", "-", "+", "n/a"},
    .joiner = ';',
    .record_end = dos::kLineEnd,
};

// The tool's shape with records that end in an LF alone: the wide loop
// drops the CR of a record's CR LF, and keeps an LF alone as it stands.
inline constexpr RecordShape kLineFeedRecords{
    .lines_per_entry = 3,
    .empty_line_becomes = {" ", " ", ""},
    .joiner = ',',
    .record_end = "\n",
};

// Each column padded with a byte of its own: the wide loop pads the first
// with its pad, and declines a chunk where the second ends empty.
inline constexpr RecordShape kPadOfEachColumn{
    .lines_per_entry = 3,
    .empty_line_becomes = {"_", "-", ""},
    .joiner = '\t',
    .record_end = dos::kLineEnd,
};

// Columns joined by an LF: an LF in the CSV no longer ends a record alone,
// so the builder works out where the entry starts in each chunk it copies
// instead of finding it by the last LF.
inline constexpr RecordShape kLineFeedJoiner{
    .lines_per_entry = 3,
    .empty_line_becomes = {" ", " ", ""},
    .joiner = '\n',
    .record_end = dos::kLineEnd,
};

// check.template operator()<Shape>(name) for the tool's own shape and the
// others above, `name` saying which.
template <typename Check>
void forEachShape(Check check) {
  check.template operator()<kRecordShape>("the tool's record shape");
  check.template operator()<kPaddedLastLine>("record shape: the last line padded too");
  check.template operator()<kFourLines>("record shape: four lines");
  check.template operator()<kLineFeedRecords>("record shape: records end in an LF");
  check.template operator()<kPadOfEachColumn>("record shape: a pad for each column");
  check.template operator()<kLineFeedJoiner>("record shape: columns joined by an LF");
}

}  // namespace kavro::testing
