// What long work tells its caller while it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace maf {

// Progress of long work: bytes done, bytes in all, and the name of the file
// in hand (UTF-8). Returning false asks to stop; the work then throws
// Cancelled after cleaning up.
using ProgressCallback =
    std::function<bool(std::uint64_t done, std::uint64_t total, std::string_view current)>;

// Something the user should know of work that goes on: one line, UTF-8
// (a name that had to be shortened to fit its record, for example).
using NoticeCallback = std::function<void(std::string_view notice)>;

// A file that extraction has completed and named.
using WrittenCallback = std::function<void(const std::filesystem::path& written)>;

}  // namespace maf
