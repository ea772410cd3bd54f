// The windows' own texts, shared by every front end: status texts,
// captions, questions, and the words that count files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
inline constexpr char16_t kPackingText[] = u"Упаковывается файл - ";
inline constexpr char16_t kPackerCaption[] = u"Добавление файлов в архив";
inline constexpr char16_t kPackTip[] = u"Запаковать файлы списка в архив";
inline constexpr char16_t kCancelText[] = u"Отмена";
inline constexpr char16_t kArchiveFilter[] = u"Архив MAF (*.MAF)";

// "1 файл", "3 файла", "5 файлов".
std::u16string FilesText(std::int64_t count);

// `name` with ".MAF" appended unless it ends in ".maf" in any case: the
// name of an archive to write, typed by the user.
std::u16string ArchiveFileName(std::u16string_view name);

// The question asked before an archive replaces the file `file_name`.
std::u16string ReplaceQuestion(std::u16string_view file_name);

}  // namespace app
