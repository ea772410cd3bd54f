// The code page that names are read and written in, as -c/--codepage chose
// it: one code page, or "auto", which guesses each archive's from its names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"
#include "maf/reader.h"

namespace cli {

class CodePageChoice {
 public:
  // The default code page (CodePage::Default()).
  CodePageChoice() = default;

  // The choice that `value` names, given with the option spelled `option`
  // ("-c", "--codepage"). Throws UsageError for a name no code page has,
  // and for "auto" where this build cannot guess.
  static CodePageChoice Parse(const std::string& option, const std::string& value);

  // The code page of the names of the archive read from `source` (or,
  // with the entries given, of those entries): the chosen one, or with
  // "auto" the one detected, said on standard error. A directory too
  // damaged to read is left for the command to report.
  maf::CodePage ForSource(maf::ByteSource& source, const std::filesystem::path& archive) const;
  maf::CodePage ForEntries(const std::vector<maf::TFileNfo>& entries,
                           const std::filesystem::path& archive) const;

  // ForSource of the archive at `archive`, opened only to guess when
  // "auto" was chosen. Throws maf::OpenError when it cannot be opened then.
  maf::CodePage ForArchive(const std::filesystem::path& archive) const;

  // The code page a new archive's names are written in: with "auto" there
  // are no names to guess from, and the default is used (and said).
  maf::CodePage ForNewArchive() const;

  // True for "auto".
  bool automatic() const { return automatic_; }
  // The code page named with the option; empty for "auto" and when none
  // was given.
  std::optional<maf::CodePage> named() const {
    return named_ ? std::optional<maf::CodePage>(code_page_) : std::nullopt;
  }

 private:
  bool automatic_ = false;
  bool named_ = false;
  maf::CodePage code_page_ = maf::CodePage::Default();
};

}  // namespace cli
