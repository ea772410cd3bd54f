#include "code_page_choice.h"

#include <optional>

#include "maf/errors.h"
#include "maf/names.h"
#include "messages.h"

namespace cli {
namespace {

constexpr const char* kCodePageList =
    "1250 to 1258, 866, 874, 932, 936, 949, 950, or a name such as windows-1252";

// What the detector made of the names of `archive`, said on standard
// error; the code page to read them in: the one detected, or when that is
// a guess the likeliest code page, with the others the names may be in.
maf::CodePage Report(const maf::CodePageGuess& guess, const std::filesystem::path& archive) {
  const std::string quoted = "\"" + maf::ExpandedPath(archive) + "\"";
  if (guess.confident) {
    PrintError("Names in " + quoted + " read as " + guess.code_page.Name() + " (detected)");
    return guess.code_page;
  }
  const std::string detector =
      "detector: " + (guess.detected.empty() ? std::string("no answer") : guess.detected);
  if (guess.candidates.empty()) {
    PrintError("Code page of the names in " + quoted + " not clear (" + detector + "); read as " +
               guess.code_page.Name());
    return guess.code_page;
  }
  std::string others;
  for (std::size_t i = 1; i < guess.candidates.size(); ++i) {
    others += (i == 1 ? "" : ", ") + guess.candidates[i].Name();
  }
  PrintError("Code page of the names in " + quoted + " not clear (" + detector + "); read as " +
             guess.candidates.front().Name() + ", a guess" +
             (others.empty() ? std::string() : "; it may also be " + others) +
             " (name one with -c)");
  return guess.candidates.front();
}

}  // namespace

CodePageChoice CodePageChoice::Parse(const std::string& option, const std::string& value) {
  CodePageChoice choice;
  if (value == "auto") {
    if (!maf::CanDetectCodePage()) {
      throw UsageError{option + " auto: this maf cannot guess code pages; name one (" +
                       kCodePageList + ")"};
    }
    choice.automatic_ = true;
    return choice;
  }
  const std::optional<maf::CodePage> code_page = maf::CodePage::Parse(value);
  if (!code_page) {
    throw UsageError{"unknown code page \"" + value + "\" (" + kCodePageList + ", or auto)"};
  }
  choice.code_page_ = *code_page;
  choice.named_ = true;
  return choice;
}

maf::CodePage CodePageChoice::ForSource(maf::ByteSource& source,
                                        const std::filesystem::path& archive) const {
  if (!automatic_) return code_page_;
  // The detector reads the first few megabytes of names: no more are kept.
  constexpr std::size_t kNamesToKeep = std::size_t{4} << 20;
  std::vector<maf::TFileNfo> entries;
  std::size_t kept = 0;
  try {
    maf::ForEachRecord(source, archive, [&](const maf::TFileNfo& entry) {
      if (kept >= kNamesToKeep) return;
      entries.push_back(entry);
      kept += entry.fn.size() + 1;
    });
  } catch (const maf::ArchiveError&) {
    // A directory too damaged to read is left for the command to report.
  }
  return Report(maf::DetectCodePage(entries), archive);
}

maf::CodePage CodePageChoice::ForEntries(const std::vector<maf::TFileNfo>& entries,
                                         const std::filesystem::path& archive) const {
  if (!automatic_) return code_page_;
  return Report(maf::DetectCodePage(entries), archive);
}

maf::CodePage CodePageChoice::ForArchive(const std::filesystem::path& archive) const {
  if (!automatic_) return code_page_;
  maf::FileSource source(archive);
  return ForSource(source, archive);
}

maf::CodePage CodePageChoice::ForNewArchive() const {
  if (automatic_) {
    PrintError("No names to detect a code page from; names written as " +
               maf::CodePage::Default().Name());
    return maf::CodePage::Default();
  }
  return code_page_;
}

}  // namespace cli
