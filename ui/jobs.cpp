#include "jobs.h"

#include <string_view>
#include <system_error>

#include "codepage.h"
#include "extract.h"
#include "qt_text.h"

namespace ui {

void PackJob::Run() {
  QStringList notices;
  maf::WriteArchive(
      request_.archive, request_.paths,
      [this](std::uint64_t done, std::uint64_t total, std::string_view current) {
        return Report(static_cast<qint64>(done), static_cast<qint64>(total), [&] {
          return current.empty() ? QString() : DisplayNameText(maf::Utf8ToUtf16(current));
        });
      },
      [&](std::string_view notice) {
        notices << QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size()));
      });
  if (!notices.isEmpty()) emit Noticed(notices);
  emit Packed(PathText(request_.archive));
}

void ExtractJob::Run() {
  const std::filesystem::path folder =
      request_.folder_name.empty()
          ? request_.destination
          : maf::CreateUniqueFolder(request_.destination, request_.folder_name);
  const std::vector<std::size_t>& members = request_.members;
  const auto count = static_cast<qint64>(members.size());
  qint64 written = 0;
  QString first;
  try {
    maf::ExtractMembers(
        request_.archive, members, folder,
        [&](std::uint64_t done, std::uint64_t total, std::string_view) {
          if (cancelled()) return false;
          // The member in hand is the one after those written.
          if (ReportDue() && written < count) {
            emit MemberProgress(static_cast<qint64>(done) + written * kMemberWeight,
                                static_cast<qint64>(total) + count * kMemberWeight,
                                static_cast<qint64>(members[static_cast<std::size_t>(written)]));
          }
          return !cancelled();
        },
        [&](const std::filesystem::path& path) {
          if (written++ == 0) first = PathText(path);
        });
  } catch (...) {
    // A folder made for this extraction goes again when nothing went into it.
    if (!request_.folder_name.empty() && written == 0) {
      std::error_code ignored;
      std::filesystem::remove(folder, ignored);  // only ever removes an empty folder
    }
    throw;
  }
  emit Extracted(PathText(folder), written, first);
}

void TestJob::Run() { emit Checked(maf::CheckArchive(archive_)); }

}  // namespace ui
