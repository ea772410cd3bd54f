// The byte layout of records and whole archives.
#include "maf/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "maf/writer.h"
#include "test_support.h"

namespace maf {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Gives a RecordBytes buffer as a string so it compares directly with literals and with
// test::Record.
std::string AsString(const RecordBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each value must encode to its four bytes, least significant first, and decode back. For example,
// 284 = 0x11C gives 1C 01 00 00. -1 and INT32_MIN check that the sign bit lands in the top byte.
TEST(Int32Test, LittleEndianBothWays) {
  struct Case {
    std::int32_t value;
    std::string bytes;
  };
  const Case cases[] = {
      {0, std::string("\x00\x00\x00\x00", 4)},
      {1, std::string("\x01\x00\x00\x00", 4)},
      {284, std::string("\x1C\x01\x00\x00", 4)},
      {0x12345678, std::string("\x78\x56\x34\x12", 4)},
      {INT32_MAX, std::string("\xFF\xFF\xFF\x7F", 4)},
      {-1, std::string("\xFF\xFF\xFF\xFF", 4)},
      {INT32_MIN, std::string("\x00\x00\x00\x80", 4)},
  };
  for (const Case& c : cases) {
    unsigned char out[4];
    EncodeInt32(c.value, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), c.bytes) << c.value;
    EXPECT_EQ(DecodeInt32(reinterpret_cast<const unsigned char*>(c.bytes.data())), c.value);
  }
}

// Record layout: byte 0 holds the name length, bytes 1 to 255 the name, 256 to 259 the size, 260
// to 263 the offset and 264 to 279 reserved zeros. Size 0x04030201 appears as 01 02 03 04, and -2
// appears as FE FF FF FF.
TEST(RecordTest, EncodesEveryFieldAtItsPosition) {
  const TFileNfo record{"C:\\a.txt", 0x04030201, -2};
  const std::string bytes = AsString(EncodeRecord(record));
  ASSERT_EQ(bytes.size(), 280u);
  EXPECT_EQ(bytes[0], '\x08');
  EXPECT_EQ(bytes.substr(1, 8), "C:\\a.txt");
  EXPECT_EQ(bytes.substr(9, 247), std::string(247, '\0')) << "unused name bytes are zero";
  EXPECT_EQ(bytes.substr(256, 4), "\x01\x02\x03\x04");
  EXPECT_EQ(bytes.substr(260, 4), "\xFE\xFF\xFF\xFF");
  EXPECT_EQ(bytes.substr(264, 16), std::string(16, '\0'));
  EXPECT_EQ(bytes, test::Record("C:\\a.txt", 0x04030201, 0xFFFFFFFE));

  // A guard byte on each side of the 280 bytes shows whether the in-place EncodeRecord writes
  // outside its record.
  unsigned char raw[kRecordSize + 2];
  raw[0] = raw[kRecordSize + 1] = 0xEE;
  EncodeRecord(record, raw + 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 1), kRecordSize), bytes);
  EXPECT_EQ(raw[0], 0xEE) << "wrote before the record";
  EXPECT_EQ(raw[kRecordSize + 1], 0xEE) << "wrote past the record";
}

// The length byte tops out at 255. A 300-byte name keeps only its first 255 bytes, so size and
// offset stay at 256 and 260.
TEST(RecordTest, NameFieldHoldsAtMost255Bytes) {
  const std::string name255(255, 'n');
  std::string bytes = AsString(EncodeRecord({name255, 7, 9}));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
  EXPECT_EQ(bytes.substr(1, 255), name255) << "a 255-byte name fills the field, no terminator";
  EXPECT_EQ(test::ReadLe32(bytes, 256), 7u);

  const std::string name300 = std::string(255, 'x') + std::string(45, 'y');
  bytes = AsString(EncodeRecord({name300, 7, 9}));
  ASSERT_EQ(bytes.size(), 280u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
  EXPECT_EQ(bytes.substr(1, 255), std::string(255, 'x'));
  EXPECT_EQ(test::ReadLe32(bytes, 256), 7u) << "a long name must not spill into size";
  EXPECT_EQ(DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data())).fn,
            std::string(255, 'x'));
}

// The decoder must take exactly the number of name bytes given by the length byte. It must not
// read up to a NUL; the "a\0b" case checks this. It must also ignore the reserved bytes.
TEST(RecordTest, DecodeReadsOnlyTheSignificantBytes) {
  struct Case {
    std::string name;
    std::uint32_t size;
    std::uint32_t offset;
  };
  // Size and offset values straddle the int32 sign boundary: 0x80000000 and 0xFFFFFFFF must decode
  // as negative numbers.
  const Case cases[] = {
      {"", 0, 284},
      {"C:\\a.txt", 5, 284},
      {std::string("a\0b", 3), 0x7FFFFFFF, 0x80000000},
      {std::string(255, '\xE9'), 0xFFFFFFFF, 1},
  };
  for (const Case& c : cases) {
    std::string bytes = test::Record(c.name, c.size, c.offset);
    // Garbage where readers must not look: past L and in the reserved words.
    for (std::size_t i = 1 + c.name.size(); i < 256; ++i) bytes[i] = '\xAA';
    for (std::size_t i = 264; i < 280; ++i) bytes[i] = '\x55';
    const TFileNfo record = DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
    EXPECT_EQ(record.fn, c.name);
    EXPECT_EQ(record.size, static_cast<std::int32_t>(c.size));
    EXPECT_EQ(record.offset, static_cast<std::int32_t>(c.offset));
    // Re-encoding must give the clean record, so none of the garbage survives a decode and encode
    // round trip.
    EXPECT_EQ(AsString(EncodeRecord(record)), test::Record(c.name, c.size, c.offset));
  }
}

class ArchiveLayoutTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(ArchiveLayoutTest, EmptyListIsFourZeroBytes) {
  WriteArchive(folder_ / "empty.MAF", {});
  EXPECT_EQ(ReadBytes(folder_ / "empty.MAF"), std::string(4, '\0'));
}

// 289 = 4 count bytes + 280 record bytes + 5 data bytes. The data start at 284 = 0x11C, which the
// record's offset field at byte 4 + 260 = 264 holds as 1C 01 00 00.
TEST_F(ArchiveLayoutTest, OneFiveByteFileIs289Bytes) {
  const std::filesystem::path source = folder_ / "a.txt";
  WriteBytes(source, "Hello");
  const std::string path = source.string();
  // The full source path must fit the 255-byte field for the byte-exact name checks below to hold.
  ASSERT_LE(path.size(), 255u);
  WriteArchive(folder_ / "one.MAF", {source});

  const std::string bytes = ReadBytes(folder_ / "one.MAF");
  ASSERT_EQ(bytes.size(), 289u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), path.size());
  EXPECT_EQ(bytes.substr(5, path.size()), path);
  EXPECT_EQ(bytes.substr(260, 4), std::string("\x05\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(264, 4), std::string("\x1C\x01\x00\x00", 4));
  EXPECT_EQ(bytes.substr(268, 16), std::string(16, '\0'));
  EXPECT_EQ(bytes.substr(284), "Hello");
}

// A path longer than a record holds keeps its file name; the writer says so.
TEST_F(ArchiveLayoutTest, PathOf300CharactersKeepsItsFileName) {
  // Real folders, since the writer measures the file.
  std::filesystem::path dir = folder_.path();
  // Adds 100-character folders until fewer than 200 characters are left for the file name. The
  // file name then takes what remains of 300, less one for the separator, so the whole path is
  // exactly 300 characters.
  while (300 - dir.string().size() - 1 > 200) {
    dir /= std::string(100, 'd');
    std::filesystem::create_directory(dir);
  }
  const std::filesystem::path source = dir / std::string(300 - dir.string().size() - 1, 'f');
  ASSERT_EQ(source.string().size(), 300u);
  WriteBytes(source, "xyz");
  std::vector<std::string> notices;
  WriteArchive(folder_ / "long.MAF", {source}, {},
               [&](std::string_view notice) { notices.emplace_back(notice); });

  const std::string bytes = ReadBytes(folder_ / "long.MAF");
  ASSERT_EQ(bytes.size(), 4u + 280u + 3u);
  const std::size_t length = static_cast<unsigned char>(bytes[4]);
  ASSERT_LE(length, 255u);
  const std::string stored = bytes.substr(5, length);
  // The shortened name keeps the leading part (the temp folder) and the file name, joined by a
  // separator, "...", and a separator.
  EXPECT_TRUE(
      stored.ends_with(test::kSeparator + "..." + test::kSeparator + source.filename().string()))
      << stored;
  EXPECT_TRUE(stored.starts_with(folder_.path().string())) << stored;
  ASSERT_EQ(notices.size(), 1u);
  // Exactly one notice, giving the full original path and the stored form.
  EXPECT_EQ(notices[0], "Name of \"" + source.string() +
                            "\" is longer than 255 bytes; stored as \"" + stored + "\"");
  EXPECT_EQ(test::ReadLe32(bytes, 260), 3u);
  EXPECT_EQ(test::ReadLe32(bytes, 264), 284u);
  EXPECT_EQ(bytes.substr(284), "xyz");
}

// Names of 1, 100 and 200 characters still give 280-byte records. The data follow the directory
// back to back at offsets 844, 845 and 847.
TEST_F(ArchiveLayoutTest, RecordsAreFixedSizeWhateverTheNames) {
  const std::filesystem::path sources[] = {
      folder_ / "s",
      folder_ / std::string(100, 'm'),
      folder_ / std::string(200, 'l'),
  };
  const std::string data[] = {"1", "22", "333"};
  for (int i = 0; i < 3; ++i) WriteBytes(sources[i], data[i]);
  WriteArchive(folder_ / "three.MAF", {sources[0], sources[1], sources[2]});

  const std::string bytes = ReadBytes(folder_ / "three.MAF");
  ASSERT_EQ(bytes.size(), 4u + 3 * 280u + 6u);
  EXPECT_EQ(test::ReadLe32(bytes, 0), 3u);
  // Running data offset: it starts just past the count and three records, and grows by each
  // member's size.
  std::uint32_t offset = 4 + 3 * 280;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bytes.substr(4 + 280 * i, 280),
              test::Record(sources[i].string(), static_cast<std::uint32_t>(data[i].size()), offset))
        << "record " << i;
    EXPECT_EQ(bytes.substr(offset, data[i].size()), data[i]);
    offset += static_cast<std::uint32_t>(data[i].size());
  }
}

}  // namespace
}  // namespace maf
