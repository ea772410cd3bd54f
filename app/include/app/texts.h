// The windows' own texts, shared by every front end: status texts,
// captions, questions, and the words that count files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "maf/check.h"
#include "maf/codepage.h"

namespace app {

inline constexpr char16_t kExtractingText[] = u"Извлекается файл - ";
inline constexpr char16_t kDoneText[] = u"Готово";
inline constexpr char16_t kStoppedText[] = u"Извлечение прервано";
inline constexpr char16_t kFailedText[] = u"Извлечение не удалось";
inline constexpr char16_t kTestingText[] = u"Проверяется архив";
inline constexpr char16_t kSoundText[] = u"Архив в порядке";
inline constexpr char16_t kDamagedText[] = u"Архив повреждён";
inline constexpr char16_t kDeletingText[] = u"Удаляются файлы из архива";
inline constexpr char16_t kDeleteStoppedText[] = u"Удаление прервано";
inline constexpr char16_t kDeleteFailedText[] = u"Удаление не удалось";
inline constexpr char16_t kRenamingText[] = u"Переименовывается файл";
inline constexpr char16_t kRenamedText[] = u"Файл переименован";
inline constexpr char16_t kRenameStoppedText[] = u"Переименование прервано";
inline constexpr char16_t kRenameFailedText[] = u"Переименование не удалось";
inline constexpr char16_t kPackingText[] = u"Упаковывается файл - ";
inline constexpr char16_t kPackerCaption[] = u"Добавление файлов в архив";
inline constexpr char16_t kPackTip[] = u"Запаковать файлы списка в архив";
inline constexpr char16_t kCancelText[] = u"Отмена";
inline constexpr char16_t kArchiveFilter[] = u"Архив MAF (*.MAF)";
inline constexpr char16_t kArchiveFilterName[] = u"Архив MAF";
inline constexpr char16_t kNameColumn[] = u"Имя файла";
inline constexpr char16_t kSizeColumn[] = u"Размер файла";
inline constexpr char16_t kPathColumn[] = u"Путь";
inline constexpr char16_t kAddFilesTip[] = u"Добавить файлы в новый архив";
inline constexpr char16_t kOpenArchiveText[] = u"Открыть архив";
inline constexpr char16_t kExtractFilesText[] = u"Извлечь файлы";
inline constexpr char16_t kExtractToFolderText[] = u"Извлечь файлы в папку";
inline constexpr char16_t kKeepFoldersText[] = u"Сохранять пути папок";
inline constexpr char16_t kStopExtractingText[] = u"Остановить извлечение";
inline constexpr char16_t kStopDeletingText[] = u"Остановить удаление";
inline constexpr char16_t kStopTestingText[] = u"Остановить проверку";
inline constexpr char16_t kStopRenamingText[] = u"Остановить переименование";
inline constexpr char16_t kRenameText[] = u"Переименовать";
inline constexpr char16_t kOpenMemberText[] = u"Открыть";
inline constexpr char16_t kTestArchiveText[] = u"Проверить архив";
inline constexpr char16_t kAddToArchiveText[] = u"Добавить файлы в этот архив";
inline constexpr char16_t kDeleteFromArchiveText[] = u"Удалить из архива";
inline constexpr char16_t kQuitText[] = u"Выход";
inline constexpr char16_t kNothingToExtractText[] = u"Выбранные файлы повреждены: извлечь нечего.";

inline constexpr char16_t kCodePageMenuText[] = u"Кодировка имён";

// The name of `code_page` as the windows show it: "Windows-1251 (кириллица)";
// "Кодовая страница N" for one the program knows no more of.
std::u16string CodePageText(maf::CodePage code_page);
// The name CodePageText gives a code page the program knows; null for
// another.
const char16_t* KnownCodePageText(maf::CodePage code_page);

// The code pages the windows offer for names, the system's own among them.
std::vector<maf::CodePage> OfferedCodePages();

// "1 файл", "3 файла", "5 файлов".
std::u16string FilesText(std::int64_t count);

// The status bar's summary of an open archive: "NAME — 3 файла, SIZE".
std::u16string SummaryText(std::u16string_view archive_name, std::int64_t count,
                           std::uint64_t total_size);

// A report in a message box: its text, the text under it, and what can be
// unfolded below (empty when nothing).
struct Report {
  std::u16string text;
  std::u16string informative;
  std::u16string details;
};

// Faults listed in a report's text; all of them are in its details.
inline constexpr std::size_t kFaultsShown = 10;

// What opening the damaged archive `archive_name` reports: the library's
// `lines`, each a sentence, and how many members can still be taken out.
Report DamageReport(std::u16string_view archive_name, const std::vector<std::string>& lines,
                    std::int64_t recoverable);

// What testing the archive `archive_name` reports.
Report CheckReport(std::u16string_view archive_name, const maf::ArchiveCheck& check);

// Whether `name`, typed as a member's new name, is one name rather than a
// path: it holds no \\, / or :.
bool IsPlainFileName(std::u16string_view name);
// The box that refuses such a name: its text and the text under it.
inline constexpr char16_t kBadFileNameText[] = u"В имени файла не может быть знаков \\ / :";
std::u16string BadFileNameDetail(std::u16string_view name);

// The stored name a member whose stored name is `stored` and display name
// `display` gets when renamed to `name`: its folders stay, only its last
// part changes.
std::u16string RenamedStoredName(std::u16string_view stored, std::u16string_view display,
                                 std::u16string_view name);

// The question before deleting `count` members from the archive `archive_name`.
std::u16string DeleteQuestion(std::int64_t count, std::u16string_view archive_name);

// `name` with ".MAF" appended unless it ends in ".maf" in any case: the
// name of an archive to write, typed by the user.
std::u16string ArchiveFileName(std::u16string_view name);

// The question asked before an archive replaces the file `file_name`.
std::u16string ReplaceQuestion(std::u16string_view file_name);

// The title of the message boxes of a program file named `file_name`: the
// name up to its first full stop, every character after the first in lower
// case. "PROJECT1.EXE" -> "Project1".
std::u16string MessageBoxTitle(std::u16string_view file_name);

// `message` with a full stop appended when its last character comes after
// the full stop in character order (a letter or a digit, for example).
std::u16string WithFullStop(std::u16string_view message);

}  // namespace app
