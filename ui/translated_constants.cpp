// The texts the windows keep as char16_t constants (for the tests to compare
// with, and for the progress window to share) and those they take from
// app/texts.h, listed for lupdate: it sees only literal texts in
// translation calls. ui::Translated finds them under
// these contexts at run time.
#include <QtGlobal>

namespace {

[[maybe_unused]] constexpr const char* kTexts[] = {
    // Unit1.h, from app/texts.h
    QT_TRANSLATE_NOOP("unit1::TForm1", "Извлекается файл - "),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Готово"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Извлечение прервано"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Извлечение не удалось"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Проверяется архив"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Архив в порядке"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Архив повреждён"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Удаляются файлы из архива"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Удаление прервано"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Удаление не удалось"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Переименовывается файл"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Файл переименован"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Переименование прервано"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Переименование не удалось"),
    // Unit1.cpp
    QT_TRANSLATE_NOOP("unit1::TForm1", "Архив повреждён: изменять его нельзя"),
    // Unit1.cpp, from app/texts.h
    QT_TRANSLATE_NOOP("unit1::TForm1", "Добавить файлы в новый архив"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Открыть архив"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Выход"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Архив MAF (*.MAF)"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Извлечь файлы в папку"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Сохранять пути папок"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Выбранные файлы повреждены: извлечь нечего."),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Остановить извлечение"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Остановить удаление"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Остановить переименование"),
    QT_TRANSLATE_NOOP("unit1::TForm1", "Остановить проверку"),
    // Unit2.h, from app/texts.h
    QT_TRANSLATE_NOOP("unit2::TForm2", "Упаковывается файл - "),
    QT_TRANSLATE_NOOP("unit2::TForm2", "Копируется файл архива - "),
    // Unit2.cpp, from app/texts.h (the caption and the tip)
    QT_TRANSLATE_NOOP("unit2::TForm2", "Добавление файлов в архив"),
    QT_TRANSLATE_NOOP("unit2::TForm2", "Запаковать файлы списка в архив"),
    QT_TRANSLATE_NOOP("unit2::TForm2", "Отмена"),
    // archive_model.cpp, packer_model.cpp, save_dialog.cpp, from app/texts.h
    QT_TRANSLATE_NOOP("ui::ArchiveModel", "Имя файла"),
    QT_TRANSLATE_NOOP("ui::ArchiveModel", "Размер файла"),
    QT_TRANSLATE_NOOP("ui::PackerModel", "Имя файла"),
    QT_TRANSLATE_NOOP("ui::PackerModel", "Размер файла"),
    QT_TRANSLATE_NOOP("ui::PackerModel", "Путь"),
    QT_TRANSLATE_NOOP("ui::ArchiveSaveDialog", "Архив MAF (*.MAF)"),
    // error_box.cpp, desktop_actions.cpp, from app/texts.h
    QT_TRANSLATE_NOOP("ui", "В имени файла не может быть знаков \\ / :"),
    QT_TRANSLATE_NOOP("ui", "Отмена"),
    // code_page_text.cpp, from app/texts.h
    QT_TRANSLATE_NOOP("ui", "Windows-1250 (Центральная Европа)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1251 (кириллица)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1252 (Западная Европа)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1253 (греческий)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1254 (турецкий)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1255 (иврит)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1256 (арабский)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1257 (Прибалтика)"),
    QT_TRANSLATE_NOOP("ui", "Windows-1258 (вьетнамский)"),
    QT_TRANSLATE_NOOP("ui", "CP866 (кириллица DOS)"),
    QT_TRANSLATE_NOOP("ui", "Windows-874 (тайский)"),
    QT_TRANSLATE_NOOP("ui", "Shift_JIS (японский)"),
    QT_TRANSLATE_NOOP("ui", "GBK (китайский упрощённый)"),
    QT_TRANSLATE_NOOP("ui", "Windows-949 (корейский)"),
    QT_TRANSLATE_NOOP("ui", "Big5 (китайский традиционный)"),
    // progress_estimate.cpp
    QT_TRANSLATE_NOOP("ui", "Б/с"),
    QT_TRANSLATE_NOOP("ui", "КБ/с"),
    QT_TRANSLATE_NOOP("ui", "МБ/с"),
    QT_TRANSLATE_NOOP("ui", "ГБ/с"),
};

}  // namespace
