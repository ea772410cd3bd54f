/*
 * Builds the Russian texts the windows show: code page names, file counts with the right plural,
 * archive summaries, questions, and damage and check reports. Numbers and UTF-8 messages pass
 * through maf::Utf8ToUtf16 or are widened digit by digit. Fault lines go through Sentence and are
 * then split into a short text and full details. The helpers keep no state, so their order of
 * calls does not matter.
 */
#include "app/texts.h"

#include <algorithm>

#include "app/open_archive.h"
#include "maf/names.h"
#include "maf/unicode.h"

namespace app {

namespace {

struct Named {
  unsigned number;
  const char16_t* text;
};

constexpr Named kCodePageNames[] = {
    {1250, u"Windows-1250 (Центральная Европа)"},
    {1251, u"Windows-1251 (кириллица)"},
    {1252, u"Windows-1252 (Западная Европа)"},
    {1253, u"Windows-1253 (греческий)"},
    {1254, u"Windows-1254 (турецкий)"},
    {1255, u"Windows-1255 (иврит)"},
    {1256, u"Windows-1256 (арабский)"},
    {1257, u"Windows-1257 (Прибалтика)"},
    {1258, u"Windows-1258 (вьетнамский)"},
    {866, u"CP866 (кириллица DOS)"},
    {874, u"Windows-874 (тайский)"},
    {932, u"Shift_JIS (японский)"},
    {936, u"GBK (китайский упрощённый)"},
    {949, u"Windows-949 (корейский)"},
    {950, u"Big5 (китайский традиционный)"},
};

}  // namespace

const char16_t* KnownCodePageText(maf::CodePage code_page) {
  for (const Named& named : kCodePageNames) {
    // Linear search; a code page not in the table gives nullptr, which CodePageText replaces.
    if (named.number == code_page.number()) return named.text;
  }
  return nullptr;
}

std::u16string CodePageText(maf::CodePage code_page) {
  if (const char16_t* known = KnownCodePageText(code_page)) return known;
  // An unlisted code page is shown by number, e.g. 437 gives "Кодовая страница 437".
  return u"Кодовая страница " + maf::Utf8ToUtf16(std::to_string(code_page.number()));
}

std::vector<maf::CodePage> OfferedCodePages() {
  std::vector<maf::CodePage> code_pages(maf::CodePage::Supported().begin(),
                                        maf::CodePage::Supported().end());
  // A system whose own code page is none of those still offers it.
  if (std::find(code_pages.begin(), code_pages.end(), maf::CodePage::Default()) ==
      code_pages.end()) {
    // It goes first in the list.
    code_pages.insert(code_pages.begin(), maf::CodePage::Default());
  }
  return code_pages;
}

// Russian plural by the last two digits: 1 and 21 give "файл"; 2 to 4 and 22 give "файла"; 11, 12
// to 14 and 5 give "файлов". A negative count always gets "файлов", because its remainders are
// negative.
std::u16string FilesText(std::int64_t count) {
  const std::int64_t tens = count % 100;
  const std::int64_t ones = count % 10;
  std::u16string_view word = u"файлов";
  if (ones == 1 && tens != 11) {
    word = u"файл";
  } else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) {
    word = u"файла";
  }
  const std::string number = std::to_string(count);
  // The digits and a minus sign are ASCII, so widening each char keeps it unchanged.
  std::u16string text(number.begin(), number.end());
  text += u' ';
  text += word;
  return text;
}

std::u16string SummaryText(std::u16string_view archive_name, std::int64_t count,
                           std::uint64_t total_size) {
  // The result reads "name — 3 файла, " followed by the text from maf::SizeText for the total.
  return std::u16string(archive_name) + u" — " + FilesText(count) + u", " +
         maf::Utf8ToUtf16(maf::SizeText(static_cast<std::int64_t>(total_size)));
}

bool IsPlainFileName(std::u16string_view name) {
  // A name containing a backslash, a slash or a colon would point outside the archive folder, so
  // it is refused.
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

std::u16string BadFileNameDetail(std::u16string_view name) {
  return u"Имя «" + std::u16string(name) + u"» не подходит.";
}

std::u16string RenamedStoredName(std::u16string_view stored, std::u16string_view display,
                                 std::u16string_view name) {
  // The part of the stored name longer than the display name is kept as the folder prefix. With
  // stored "a\b\x.txt" and display "x.txt", "a\b\" plus the new name is returned. When display is
  // longer, the new name stands alone.
  const std::size_t folders = stored.size() >= display.size() ? stored.size() - display.size() : 0;
  return std::u16string(stored.substr(0, folders)) + std::u16string(name);
}

std::u16string DeleteQuestion(std::int64_t count, std::u16string_view archive_name) {
  return u"Удалить " + FilesText(count) + u" из архива " + std::u16string(archive_name) +
         u"?\nВернуть их будет нельзя.";
}

namespace {

// The lines as sentences, the first kFaultsShown of them (and their count
// when there are more) for the text, all of them for the details.
std::pair<std::u16string, std::u16string> FaultText(const std::vector<std::string>& lines) {
  std::u16string shown;
  std::u16string all;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string line = maf::Utf8ToUtf16(Sentence(lines[i]));
    if (i < kFaultsShown) shown += (i == 0 ? u"" : u"\n") + line;
    all += (i == 0 ? u"" : u"\n") + line;
  }
  // Details are empty when every line fits in the short text, so no details need to be offered.
  if (lines.size() <= kFaultsShown) return {shown, {}};
  const std::string count = std::to_string(lines.size());
  shown += u"\nОшибок всего: " + std::u16string(count.begin(), count.end()) + u".";
  return {shown, all};
}

}  // namespace

Report DamageReport(std::u16string_view archive_name, const std::vector<std::string>& lines,
                    std::int64_t recoverable) {
  // The first item is the short text with the total, and the second is every line.
  auto [faults, details] = FaultText(lines);
  return {u"Архив " + std::u16string(archive_name) + u" повреждён.",
          faults + u"\n\nИзвлечь можно " + FilesText(recoverable) + u", остальные в списке серые.",
          details};
}

Report CheckReport(std::u16string_view archive_name, const maf::ArchiveCheck& check) {
  // A sound archive gives its file count and data size, with no details.
  if (check.sound()) {
    return {
        u"Архив " + std::u16string(archive_name) + u" в порядке.",
        FilesText(static_cast<std::int64_t>(check.summary.count)) + u", " +
            maf::Utf8ToUtf16(maf::SizeText(static_cast<std::int64_t>(check.summary.data_size))) +
            u".",
        {}};
  }
  std::vector<std::string> lines;
  lines.reserve(check.faults.size());
  for (const maf::ArchiveFault& fault : check.faults) lines.push_back(fault.message);
  auto [faults, details] = FaultText(lines);
  return {u"Архив " + std::u16string(archive_name) + u" повреждён.", faults, details};
}

std::u16string ArchiveFileName(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".maf";
  // Only ASCII letters are lowered, so ".Maf" and ".MAF" match, while other characters are
  // compared as they are.
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
  if (name.size() >= kExtension.size() &&
      std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                 [&](char16_t a, char16_t b) { return a == lower(b); })) {
    return std::u16string(name);
  }
  // "backup" becomes "backup.MAF", while "backup.Maf" was returned above unchanged.
  return std::u16string(name) + u".MAF";
}

std::u16string ReplaceQuestion(std::u16string_view file_name) {
  return u"Файл «" + std::u16string(file_name) + u"» уже существует.\nЗаменить его?";
}

std::u16string MessageBoxTitle(std::u16string_view file_name) {
  // The title is the text before the first dot, or the whole name when there is no dot.
  std::u16string title(file_name.substr(0, file_name.find(u'.')));
  // Starting at 1 keeps the first letter, so "REPORT.TXT" becomes "Report".
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= u'A' && title[i] <= u'Z')
      title[i] = static_cast<char16_t>(title[i] - u'A' + u'a');
  }
  return title;
}

std::u16string WithFullStop(std::u16string_view message) {
  std::u16string text(message);
  // Only a last character coded above '.' gets a full stop. Text ending in '.', '!' or ')' stays
  // as it is, and empty text stays empty.
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

}  // namespace app
