<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ui</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Упаковщик файлов в архивы MAF.

Распространяется по лицензии MIT.
Copyright (c) 2026 Quorvel Developers</source>
        <translation>A packer of files into MAF archives.

Distributed under the MIT license.
Copyright (c) 2026 Quorvel Developers</translation>
    </message>
    <message>
        <source>Свойства архива</source>
        <translation>Archive Properties</translation>
    </message>
    <message>
        <source>Архив:</source>
        <translation>Archive:</translation>
    </message>
    <message>
        <source>Содержит:</source>
        <translation>Contains:</translation>
    </message>
    <message>
        <source>Размер файлов:</source>
        <translation>Size of the files:</translation>
    </message>
    <message>
        <source>Размер архива:</source>
        <translation>Size of the archive:</translation>
    </message>
    <message>
        <source>файла архива больше нет</source>
        <translation>the archive file is gone</translation>
    </message>
    <message>
        <source>Кодировка имён:</source>
        <translation>Code page of names:</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>повреждён, извлечь можно %1 из %2</source>
        <translation>damaged, %1 of %2 can be extracted</translation>
    </message>
    <message>
        <source>в порядке (при открытии)</source>
        <translation>sound (when opened)</translation>
    </message>
    <message>
        <source>Кодовая страница %1</source>
        <translation>Code page %1</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>В имени файла не может быть знаков \ / :</source>
        <translation>A file name cannot contain the characters \ / :</translation>
    </message>
    <message>
        <source>Имя «%1» не подходит.</source>
        <translation>The name “%1” cannot be used.</translation>
    </message>
    <message>
        <source>ru_RU</source>
        <comment>the locale of numbers</comment>
        <translation>en_US</translation>
    </message>
    <message>
        <source>осталось </source>
        <translation>left </translation>
    </message>
    <message>
        <source>Windows-1250 (Центральная Европа)</source>
        <translation>Windows-1250 (Central European)</translation>
    </message>
    <message>
        <source>Windows-1251 (кириллица)</source>
        <translation>Windows-1251 (Cyrillic)</translation>
    </message>
    <message>
        <source>Windows-1252 (Западная Европа)</source>
        <translation>Windows-1252 (Western European)</translation>
    </message>
    <message>
        <source>Windows-1253 (греческий)</source>
        <translation>Windows-1253 (Greek)</translation>
    </message>
    <message>
        <source>Windows-1254 (турецкий)</source>
        <translation>Windows-1254 (Turkish)</translation>
    </message>
    <message>
        <source>Windows-1255 (иврит)</source>
        <translation>Windows-1255 (Hebrew)</translation>
    </message>
    <message>
        <source>Windows-1256 (арабский)</source>
        <translation>Windows-1256 (Arabic)</translation>
    </message>
    <message>
        <source>Windows-1257 (Прибалтика)</source>
        <translation>Windows-1257 (Baltic)</translation>
    </message>
    <message>
        <source>Windows-1258 (вьетнамский)</source>
        <translation>Windows-1258 (Vietnamese)</translation>
    </message>
    <message>
        <source>CP866 (кириллица DOS)</source>
        <translation>CP866 (DOS Cyrillic)</translation>
    </message>
    <message>
        <source>Windows-874 (тайский)</source>
        <translation>Windows-874 (Thai)</translation>
    </message>
    <message>
        <source>Shift_JIS (японский)</source>
        <translation>Shift_JIS (Japanese)</translation>
    </message>
    <message>
        <source>GBK (китайский упрощённый)</source>
        <translation>GBK (Simplified Chinese)</translation>
    </message>
    <message>
        <source>Windows-949 (корейский)</source>
        <translation>Windows-949 (Korean)</translation>
    </message>
    <message>
        <source>Big5 (китайский традиционный)</source>
        <translation>Big5 (Traditional Chinese)</translation>
    </message>
    <message>
        <source>Б/с</source>
        <translation>B/s</translation>
    </message>
    <message>
        <source>КБ/с</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>МБ/с</source>
        <translation>MB/s</translation>
    </message>
    <message>
        <source>ГБ/с</source>
        <translation>GB/s</translation>
    </message>
</context>
<context>
    <name>ui::ArchiveModel</name>
    <message>
        <source>Имя файла</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Размер файла</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>ui::ArchiveSaveDialog</name>
    <message>
        <source>Архив MAF (*.MAF)</source>
        <translation>MAF archive (*.MAF)</translation>
    </message>
    <message>
        <source>Файл «%1» уже существует.
Заменить его?</source>
        <translation>The file “%1” already exists.
Replace it?</translation>
    </message>
</context>
<context>
    <name>ui::FilterBar</name>
    <message>
        <source>&amp;Фильтр:</source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>Часть имени или папки</source>
        <translation>Part of a name or folder</translation>
    </message>
    <message>
        <source>Фильтр списка</source>
        <translation>Filter of the list</translation>
    </message>
</context>
<context>
    <name>ui::PackerModel</name>
    <message>
        <source>Имя файла</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Размер файла</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>Путь</source>
        <translation>Path</translation>
    </message>
</context>
<context>
    <name>ui::RecentArchivesMenu</name>
    <message>
        <source>&amp;Недавние архивы</source>
        <translation>&amp;Recent archives</translation>
    </message>
    <message>
        <source>Список пуст</source>
        <translation>The list is empty</translation>
    </message>
    <message>
        <source>&amp;Очистить список</source>
        <translation>&amp;Clear the list</translation>
    </message>
</context>
<context>
    <name>ui::StatusPanels</name>
    <message>
        <source>Открытый архив</source>
        <translation>Open archive</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
</context>
<context>
    <name>unit1</name>
    <message numerus="yes">
        <source>%n файл(ов)</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>unit1::TForm1</name>
    <message>
        <source>Извлекается файл - </source>
        <translation>Extracting file - </translation>
    </message>
    <message>
        <source>Готово</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Извлечение прервано</source>
        <translation>Extraction stopped</translation>
    </message>
    <message>
        <source>Извлечение не удалось</source>
        <translation>Extraction failed</translation>
    </message>
    <message>
        <source>Проверяется архив</source>
        <translation>Testing the archive</translation>
    </message>
    <message>
        <source>Архив в порядке</source>
        <translation>The archive is sound</translation>
    </message>
    <message>
        <source>Архив повреждён</source>
        <translation>The archive is damaged</translation>
    </message>
    <message>
        <source>Удаляются файлы из архива</source>
        <translation>Deleting files from the archive</translation>
    </message>
    <message>
        <source>Удаление прервано</source>
        <translation>Deletion stopped</translation>
    </message>
    <message>
        <source>Удаление не удалось</source>
        <translation>Deletion failed</translation>
    </message>
    <message>
        <source>Переименовывается файл</source>
        <translation>Renaming the file</translation>
    </message>
    <message>
        <source>Файл переименован</source>
        <translation>File renamed</translation>
    </message>
    <message>
        <source>Переименование прервано</source>
        <translation>Renaming stopped</translation>
    </message>
    <message>
        <source>Переименование не удалось</source>
        <translation>Renaming failed</translation>
    </message>
    <message>
        <source>Архив повреждён: изменять его нельзя</source>
        <translation>The archive is damaged: it cannot be changed</translation>
    </message>
    <message>
        <source>Добавить файлы</source>
        <translation>Add files</translation>
    </message>
    <message>
        <source>Добавить файлы в новый архив</source>
        <translation>Add files to a new archive</translation>
    </message>
    <message>
        <source>Открыть архив</source>
        <translation>Open archive</translation>
    </message>
    <message>
        <source>Файлы архива</source>
        <translation>Files of the archive</translation>
    </message>
    <message>
        <source>Фильтр</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>&amp;Открыть</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Открыть &amp;папку с извлечёнными файлами</source>
        <translation>Open the &amp;folder of the extracted files</translation>
    </message>
    <message>
        <source>Проверить &amp;архив</source>
        <translation>&amp;Test the archive</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>&amp;Добавить файлы в этот архив</source>
        <translation>&amp;Add files to this archive</translation>
    </message>
    <message>
        <source>&amp;Удалить из архива</source>
        <translation>&amp;Delete from the archive</translation>
    </message>
    <message>
        <source>П&amp;ереименовать</source>
        <translation>Re&amp;name</translation>
    </message>
    <message>
        <source>С&amp;войства архива</source>
        <translation>Archive &amp;properties</translation>
    </message>
    <message>
        <source>О п&amp;рограмме</source>
        <translation>A&amp;bout</translation>
    </message>
    <message>
        <source>Ход работы</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Будут извлечены </source>
        <translation>To be extracted: </translation>
    </message>
    <message>
        <source>все файлы</source>
        <translation>all files</translation>
    </message>
    <message>
        <source>выбранные: %1</source>
        <translation>the selected ones (%1)</translation>
    </message>
    <message>
        <source>показанные: %1</source>
        <translation>the shown ones (%1)</translation>
    </message>
    <message>
        <source>Архив MAF (*.MAF)</source>
        <translation>MAF archive (*.MAF)</translation>
    </message>
    <message>
        <source>Определить &amp;автоматически</source>
        <translation>&amp;Detect automatically</translation>
    </message>
    <message>
        <source>&amp;Кодировка имён</source>
        <translation>&amp;Code page of names</translation>
    </message>
    <message>
        <source>По &amp;имени</source>
        <translation>By &amp;name</translation>
    </message>
    <message>
        <source>По &amp;размеру</source>
        <translation>By &amp;size</translation>
    </message>
    <message>
        <source>По &amp;папке</source>
        <translation>By &amp;folder</translation>
    </message>
    <message>
        <source>В порядке &amp;архива</source>
        <translation>In &amp;archive order</translation>
    </message>
    <message>
        <source>&amp;Сортировка</source>
        <translation>&amp;Sort</translation>
    </message>
    <message>
        <source>Кодировка имён: </source>
        <translation>Code page of names: </translation>
    </message>
    <message>
        <source>Кодировку имён определить не удалось.</source>
        <translation>The code page of the names could not be detected.</translation>
    </message>
    <message>
        <source>Имена показаны в кодировке по умолчанию: %1.</source>
        <translation>The names are shown in the default code page: %1.</translation>
    </message>
    <message>
        <source>Кодировка имён (предположительно): </source>
        <translation>Code page of names (a guess): </translation>
    </message>
    <message>
        <source>Кодировка имён определена предположительно: %1.</source>
        <translation>The code page of the names is a guess: %1.</translation>
    </message>
    <message>
        <source>Имён слишком мало, чтобы сказать точно.</source>
        <translation>There are too few names to tell for sure.</translation>
    </message>
    <message>
        <source>Имена читаются и в других кодировках. Если они показаны неверно, выберите другую:</source>
        <translation>The names read in other code pages too. If they are shown wrongly, choose another one:</translation>
    </message>
    <message>
        <source>Извлечь файлы в папку</source>
        <translation>Extract files into a folder</translation>
    </message>
    <message>
        <source>Сохранять пути папок</source>
        <translation>Keep the folders’ paths</translation>
    </message>
    <message>
        <source>Разложить файлы по папкам, в которых они лежали при упаковке</source>
        <translation>Put the files into the folders they were in when packed</translation>
    </message>
    <message>
        <source>Выбранные файлы повреждены: извлечь нечего.</source>
        <translation>The selected files are damaged: there is nothing to extract.</translation>
    </message>
    <message>
        <source>Остановить извлечение</source>
        <translation>Stop extracting</translation>
    </message>
    <message>
        <source>Удалить %1 из архива %2?</source>
        <translation>Delete %1 from the archive %2?</translation>
    </message>
    <message>
        <source>Вернуть их будет нельзя.</source>
        <translation>They cannot be brought back.</translation>
    </message>
    <message>
        <source>Остановить удаление</source>
        <translation>Stop deleting</translation>
    </message>
    <message>
        <source>Остановить переименование</source>
        <translation>Stop renaming</translation>
    </message>
    <message>
        <source>Остановить проверку</source>
        <translation>Stop testing</translation>
    </message>
    <message>
        <source>: %1 в папке %2</source>
        <translation>: %1 in the folder %2</translation>
    </message>
    <message>
        <source>Открыть папку</source>
        <translation>Open the folder</translation>
    </message>
    <message>
        <source>Открыть с помощью...</source>
        <translation>Open with...</translation>
    </message>
    <message>
        <source>Ошибок всего: %1.</source>
        <translation>Errors in all: %1.</translation>
    </message>
    <message>
        <source>Архив %1 повреждён.</source>
        <translation>The archive %1 is damaged.</translation>
    </message>
    <message>
        <source>

Извлечь можно </source>
        <translation>

Can be extracted: </translation>
    </message>
    <message>
        <source>, остальные в списке серые.</source>
        <translation>; the others are grey in the list.</translation>
    </message>
    <message>
        <source>Архив %1 в порядке.</source>
        <translation>The archive %1 is sound.</translation>
    </message>
    <message>
        <source>&amp;Извлечь файлы</source>
        <translation>&amp;Extract files</translation>
    </message>
    <message>
        <source>Извлечь </source>
        <translation>Extract </translation>
    </message>
    <message>
        <source>Архив %1 повреждён: добавить в него файлы нельзя.</source>
        <translation>The archive %1 is damaged: files cannot be added to it.</translation>
    </message>
    <message>
        <source>Повреждённый архив можно только читать. Чтобы сохранить файлы, упакуйте их в новый архив.</source>
        <translation>A damaged archive can only be read. To keep the files, pack them into a new archive.</translation>
    </message>
</context>
<context>
    <name>unit2::TForm2</name>
    <message>
        <source>Упаковывается файл - </source>
        <translation>Packing file - </translation>
    </message>
    <message>
        <source>Копируется файл архива - </source>
        <translation>Copying the archive’s file - </translation>
    </message>
    <message>
        <source>Добавление файлов в архив</source>
        <translation>Adding files to an archive</translation>
    </message>
    <message>
        <source>Запаковать файлы списка в архив</source>
        <translation>Pack the files of the list into an archive</translation>
    </message>
    <message>
        <source>Файлы для упаковки</source>
        <translation>Files to pack</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Удалить все</source>
        <translation>Remove all</translation>
    </message>
    <message>
        <source>Запаковать</source>
        <translation>Pack</translation>
    </message>
    <message>
        <source>Добавить файлы в список</source>
        <translation>Add files to the list</translation>
    </message>
    <message>
        <source>Удалить выбранные файлы из списка</source>
        <translation>Remove the selected files from the list</translation>
    </message>
    <message>
        <source>Удалить все файлы из списка</source>
        <translation>Remove all files from the list</translation>
    </message>
    <message>
        <source>Добавить файлы списка в архив %1</source>
        <translation>Add the files of the list to the archive %1</translation>
    </message>
    <message>
        <source>Добавить файл</source>
        <translation>Add a file</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <source>Сохранить архив</source>
        <translation>Save archive</translation>
    </message>
    <message>
        <source>Файлов не добавлено: %1.</source>
        <translation>Files not added: %1.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Имена некоторых файлов сохранены в архиве сокращёнными.</source>
        <translation>Some files’ names are stored in the archive shortened.</translation>
    </message>
    <message>
        <source>
Всего: %1.</source>
        <translation>
In all: %1.</translation>
    </message>
</context>
</TS>
