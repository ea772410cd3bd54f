#include "jobs.h"

#include <string_view>
#include <system_error>

#include "codepage.h"
#include "extract.h"
#include "qt_text.h"

namespace ui {

void PackJob::Run() {
  maf::WriteArchive(request_.archive, request_.paths,
                    [this](std::uint64_t done, std::uint64_t total, std::string_view current) {
                      return Report(static_cast<qint64>(done), static_cast<qint64>(total), [&] {
                        return current.empty() ? QString()
                                               : DisplayNameText(maf::Utf8ToUtf16(current));
                      });
                    });
  emit Packed(PathText(request_.archive));
}

void ExtractJob::Run() {
  const std::filesystem::path folder =
      request_.folder_name.empty()
          ? request_.destination
          : maf::CreateUniqueFolder(request_.destination, request_.folder_name);
  const auto count = static_cast<qint64>(request_.members.size());
  QStringList files;
  try {
    maf::ExtractMembers(
        request_.archive, request_.members, folder,
        [&](std::uint64_t done, std::uint64_t total, std::string_view) {
          // The member in hand is the one after those written.
          const qsizetype current = files.size();
          return Report(static_cast<qint64>(done) + current * kMemberWeight,
                        static_cast<qint64>(total) + count * kMemberWeight,
                        [&] { return request_.names.value(current); });
        },
        [&](const std::filesystem::path& written) { files << PathText(written); });
  } catch (...) {
    // A folder made for this extraction goes again when nothing went into it.
    if (!request_.folder_name.empty() && files.isEmpty()) {
      std::error_code ignored;
      std::filesystem::remove(folder, ignored);  // only ever removes an empty folder
    }
    throw;
  }
  emit Extracted(PathText(folder), files);
}

void TestJob::Run() { emit Checked(CheckArchive(archive_)); }

}  // namespace ui
