/*
 * Turns archive faults into plain text by joining strings, with no state. DataSpan and ByteCount
 * are the small pieces that the reasons and lines nest inside them. MemberLabel builds the member
 * name that MemberFaultLine puts before a reason, and that OverlapReason, GapLine and
 * OutOfOrderLine embed for the other member.
 */
#include "format/fault_texts.h"

namespace maf::detail {
namespace {

// Widens the int32 size and offset to DataSpan's int64 parameters and wraps the span in "its data
// (...)", as the start of the inside, beyond and overlap reasons.
std::string Data(std::int32_t size, std::int32_t offset) {
  return "its data (" + DataSpan(size, offset) + ")";
}

}  // namespace

std::string MemberLabel(std::optional<std::size_t> position, std::string_view escaped_name) {
  std::string label = "member ";
  // The position is stored counted from 0 and printed counted from 1, so position 1 gives "member
  // 2 "b.txt"". With no position, the number and its space are left out.
  if (position) label += std::to_string(*position + 1) + " ";
  label += '"';
  label += escaped_name;
  label += '"';
  return label;
}

std::string MemberFaultLine(std::string_view label, std::string_view reason) {
  std::string line(label);
  line += ": ";
  line += reason;
  return line;
}

std::string DataSpan(std::int64_t size, std::int64_t offset) {
  // A member of no data gets a point instead of a range, because offset + size - 1 would fall
  // before offset. For size 100 at offset 900 the range is "bytes 900 to 999". Working in int64
  // keeps the sum of two int32 values from overflowing.
  if (size == 0) return "0 bytes at byte " + std::to_string(offset);
  return "bytes " + std::to_string(offset) + " to " + std::to_string(offset + size - 1);
}

// Only exactly 1 takes the singular, so 0 gives "0 bytes".
std::string ByteCount(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string NegativeSizeReason(std::int32_t size) {
  return "its size is negative (" + std::to_string(size) + ")";
}

std::string NegativeOffsetReason(std::int32_t offset) {
  return "its offset is negative (" + std::to_string(offset) + ")";
}

std::string InsideDirectoryReason(std::int32_t size, std::int32_t offset,
                                  std::uint64_t data_start) {
  // The last directory byte is one before data_start, so a data_start of 40 prints "bytes 0 to
  // 39".
  return Data(size, offset) + " lies inside the count and directory (bytes 0 to " +
         std::to_string(data_start - 1) + ")";
}

std::string BeyondEndReason(std::int32_t size, std::int32_t offset, std::uint64_t file_size) {
  // The cast lets the file size reuse ByteCount's choice between singular and plural.
  return Data(size, offset) + " lies beyond the end of the file, which has " +
         ByteCount(static_cast<std::int64_t>(file_size));
}

std::string OverlapReason(std::int32_t size, std::int32_t offset, std::string_view other_label,
                          std::int32_t other_size, std::int32_t other_offset) {
  return Data(size, offset) + " overlaps that of " + std::string(other_label) + " (" +
         DataSpan(other_size, other_offset) + ")";
}

std::string GapLine(std::string_view label, std::int64_t gap, std::int32_t offset) {
  return "there is a gap of " + ByteCount(gap) + " before the data of " + std::string(label) +
         ", which starts at byte " + std::to_string(offset);
}

std::string OutOfOrderLine(std::string_view label, std::int32_t size, std::int32_t offset,
                           std::string_view other_label, std::int32_t other_size,
                           std::int32_t other_offset) {
  return "the data of " + std::string(label) + " (" + DataSpan(size, offset) +
         ") starts before the end of that of " + std::string(other_label) + ", " +
         DataSpan(other_size, other_offset);
}

std::string ShortFileReason() { return "it is shorter than 4 bytes"; }

std::string NegativeCountReason(std::int32_t count) {
  return "its member count " + std::to_string(count) + " is negative";
}

std::string ShortDirectoryReason(std::int32_t count, std::uint64_t needed,
                                 std::uint64_t file_size) {
  return "its directory of " + std::to_string(count) + " members needs " + std::to_string(needed) +
         " bytes, but the file has " + std::to_string(file_size);
}

std::string TrailingBytesLine(std::int64_t bytes, bool after_members) {
  // The verb agrees with the count: "1 byte follows", but "3 bytes follow".
  return ByteCount(bytes) + (bytes == 1 ? " follows " : " follow ") +
         (after_members ? "the last member's data" : "the count and directory");
}

std::string CutRecordLine(std::uint64_t member) {
  return "member " + std::to_string(member) +
         ": its directory record is cut short by the end of the file";
}

std::string MissingRecordsLine(std::uint64_t first, std::uint64_t last) {
  // A single missing record gets the singular wording instead of a range such as "members 5 to 5".
  if (first == last) {
    return "member " + std::to_string(first) +
           ": its directory record lies beyond the end of the file";
  }
  return "members " + std::to_string(first) + " to " + std::to_string(last) +
         ": their directory records lie beyond the end of the file";
}

}  // namespace maf::detail
