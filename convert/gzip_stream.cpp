// gzip data inflated by zlib, checked member by member.
#include "gzip_stream.h"

#include <cstring>
#include <new>
#include <string>

#include "maf/errors.h"

namespace maf {
namespace {

// Compressed bytes read from the source at a time.
constexpr std::size_t kInput = std::size_t{1} << 18;
// gzip's header only (15 bits of window, plus 16).
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

GzipStream::GzipStream(ByteSource& source, const std::filesystem::path& name)
    : source_(source), name_(name), input_(new unsigned char[kInput]) {
  // Any failure of inflateInit2 is reported as an allocation failure.
  if (inflateInit2(&z_, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
}

GzipStream::~GzipStream() { inflateEnd(&z_); }

bool GzipStream::IsGzip(ByteSource& source) {
  unsigned char magic[2] = {};
  return source.ReadAt(0, magic, 2) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

// Leftover input is moved to the buffer's start before refilling from position_; with 3 bytes left
// and n of 2 it returns at once without reading.
bool GzipStream::Gather(std::size_t n) {
  if (z_.avail_in >= n) return true;
  if (z_.avail_in > 0) std::memmove(input_.get(), z_.next_in, z_.avail_in);
  const std::size_t have = z_.avail_in;
  const std::size_t got = source_.ReadAt(position_, input_.get() + have, kInput - have);
  position_ += got;
  z_.next_in = input_.get();
  z_.avail_in = static_cast<uInt>(have + got);
  return z_.avail_in >= n;
}

bool GzipStream::StartNextMember() {
  // Another member starts only where the next two bytes are gzip's magic; anything else after a
  // member ends the stream and is ignored.
  if (!Gather(2) || z_.next_in[0] != 0x1f || z_.next_in[1] != 0x8b) return false;
  return inflateReset(&z_) == Z_OK;
}

std::size_t GzipStream::Read(char* out, std::size_t n) {
  while (!ended_) {
    if (!Gather(1)) throw ForeignGzipDataError(name_, "it ends before its last member does");
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(n);
    // A call may consume only header or trailer bytes and produce nothing; Z_BUF_ERROR is not
    // fatal, and the loop gathers more input and tries again.
    const int status = inflate(&z_, Z_NO_FLUSH);
    const std::size_t got = n - z_.avail_out;
    if (status == Z_STREAM_END) {
      ended_ = !StartNextMember();
    } else if (status == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      throw ForeignGzipDataError(name_, z_.msg != nullptr ? z_.msg : "zlib failed");
    }
    // Returns as soon as bytes are produced, even when this member just ended; the next call then
    // returns 0 if no member follows.
    if (got > 0) return got;
  }
  return 0;
}

// Drains the stream, since the check at a member's end happens only when inflate reaches it.
void GzipStream::ReadToEnd() {
  std::unique_ptr<char[]> scratch(new char[kInput]);
  while (Read(scratch.get(), kInput) > 0) {
  }
}

}  // namespace maf
