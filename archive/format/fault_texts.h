// How every report words what is wrong with an archive or a member: verify, list,
// extraction, salvage, diff and the windows all take their texts from
// here, so that one fault reads the same wherever it is told.
//
// A reason names no member ("its size is negative (-5)"): the windows show
// it beside the member's row. A line names the member first:
// `member 2 "b.txt": REASON`. Every text ends with a word or a number, so
// that the windows' message boxes end it with a full stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace maf::detail {

// "member 2 "b.txt"" (positions counted from 0 here, from 1 in the text),
// or "member "b.txt"" without a position. `escaped_name` as EscapedName
// makes it.
std::string MemberLabel(std::optional<std::size_t> position, std::string_view escaped_name);

// `label`: `reason`.
std::string MemberFaultLine(std::string_view label, std::string_view reason);

// "bytes 900 to 999", or "0 bytes at byte 900" for a member of no data.
std::string DataSpan(std::int64_t size, std::int64_t offset);

// "1 byte", "7 bytes".
std::string ByteCount(std::int64_t n);

// The reasons that make a member's data come out wrong.
std::string NegativeSizeReason(std::int32_t size);
std::string NegativeOffsetReason(std::int32_t offset);
// `data_start`: where the data of the archive's members may begin.
std::string InsideDirectoryReason(std::int32_t size, std::int32_t offset, std::uint64_t data_start);
std::string BeyondEndReason(std::int32_t size, std::int32_t offset, std::uint64_t file_size);
// `other_label` names the member whose data it overlaps.
std::string OverlapReason(std::int32_t size, std::int32_t offset, std::string_view other_label,
                          std::int32_t other_size, std::int32_t other_offset);

// Irregularities that leave every member's data as it was stored, which
// only the check of a whole archive reports, as whole lines: a gap of
// `gap` bytes before the data of the member `label`, starting at
// `offset`; data that starts before the end of the data of `other_label`.
std::string GapLine(std::string_view label, std::int64_t gap, std::int32_t offset);
std::string OutOfOrderLine(std::string_view label, std::int32_t size, std::int32_t offset,
                           std::string_view other_label, std::int32_t other_size,
                           std::int32_t other_offset);

// What is wrong with the count and directory as a whole.
std::string ShortFileReason();  // fewer than 4 bytes
std::string NegativeCountReason(std::int32_t count);
std::string ShortDirectoryReason(std::int32_t count, std::uint64_t needed, std::uint64_t file_size);

// Bytes after the last member's data (`after_members`: false when no
// member has data, so the bytes follow the count and directory).
std::string TrailingBytesLine(std::int64_t bytes, bool after_members);

// Records the file does not hold whole: the first `cut` short by the end
// of the file, or the members `first` to `last` (counted from 1) lying
// wholly beyond it.
std::string CutRecordLine(std::uint64_t member);
std::string MissingRecordsLine(std::uint64_t first, std::uint64_t last);

}  // namespace maf::detail
