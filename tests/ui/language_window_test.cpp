// The windows' language: start-up's choice from the system's languages, and
// the windows made with the catalogues it installs, English or Russian,
// read offscreen: captions, column titles, status texts, a question box with
// Qt's own buttons, the packer's buttons, and counts of files with their
// plural forms.
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "code_page_text.h"
#include "harness.h"
#include "maf/codepage.h"
#include "progress_estimate.h"
#include "qt_text.h"
#include "startup.h"
#include "translation.h"

using startup::Language;
using unit1::TForm1;
using unit2::TForm2;

// Lets QTest::addColumn<Language> and QFETCH keep the start-up language enum in the data table's
// QVariant cells; without it the chosenLanguage rows cannot be stored.
Q_DECLARE_METATYPE(startup::Language)

namespace {

// Reads the header text as the view shows it; a column with no header data gives an empty string,
// which then fails the comparison instead of crashing.
QString ColumnTitle(const QAbstractItemModel* model, int column) {
  return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Strips the mnemonic ampersands and sorts, so the comparison ignores shortcut markers and the
// order the style lays the buttons out in: {"&Yes", "&No"} becomes {"No", "Yes"}.
QStringList ButtonTexts(const QStringList& texts) {
  QStringList plain;
  for (const QString& text : texts) plain << QString(text).remove(u'&');
  plain.sort();
  return plain;
}

}  // namespace

class LanguageWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void chosenLanguage_data();
  void chosenLanguage();
  void windowTexts_data();
  void windowTexts();
  void filesCounted_data();
  void filesCounted();
  void questionBox_data();
  void questionBox();

 private:
  // Installs the catalogues start-up installs for a system whose languages
  // are `ui_languages`, then makes the windows.
  void StartIn(const QStringList& ui_languages);
  // An archive of `count` one-byte members in the test's folder.
  QString MakeArchive(int count);

  // Each case gets a fresh folder and fresh windows in init and StartIn, and cleanup resets them.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
};

// Settings are cleared before anything else so that no window of this case reads what an earlier
// case left; QVERIFY ends the case at once if the temporary folder could not be made.
void LanguageWindowTest::init() {
  harness::ClearSettings();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

// Watches stop first, so that a timer still polling cannot answer a widget of the next case;
// form2_ goes before form1_, which it was handed when it was built.
void LanguageWindowTest::cleanup() {
  harness::StopWatches();
  form2_.reset();
  form1_.reset();
  dir_.reset();
  // The other tests of the program, and the next case, start in Russian.
  startup::LoadQtTranslations(*QCoreApplication::instance());
}

// The catalogues for the chosen language go in before either window is made, and form2_ gets
// form1_ at construction, so form1_ must exist first; ConnectWindows then joins the pair before
// form1_ is shown.
void LanguageWindowTest::StartIn(const QStringList& ui_languages) {
  startup::LoadTranslations(*QCoreApplication::instance(), startup::WindowsLanguage(ui_languages));
  form1_ = std::make_unique<TForm1>();
  form2_ = std::make_unique<TForm2>(form1_.get());
  startup::ConnectWindows(*form1_, *form2_);
  form1_->show();
}

// Members are named C:\f0.txt, C:\f1.txt and so on, with one byte each, so count 5 gives "n5.MAF"
// with 5 files and 5 bytes, which the filesCounted rows expect; an empty result means the file
// could not be written.
QString LanguageWindowTest::MakeArchive(int count) {
  QStringList names;
  QList<QByteArray> data;
  for (int i = 0; i < count; ++i) {
    names << QStringLiteral("C:\\f%1.txt").arg(i);
    data << QByteArray("x");
  }
  return harness::MakeFile(QDir(dir_->path()), QStringLiteral("n%1.MAF").arg(count),
                           harness::ArchiveOf(names, data));
}

// Only the first language in the list decides: "English first, then Russian" gives English,
// "German first, then English" gives Russian, and an empty list falls back to Russian.
void LanguageWindowTest::chosenLanguage_data() {
  QTest::addColumn<QStringList>("ui_languages");
  QTest::addColumn<Language>("language");
  QTest::newRow("US English") << QStringList{"en-US", "en"} << Language::kEnglish;
  QTest::newRow("British English") << QStringList{"en-GB", "en"} << Language::kEnglish;
  QTest::newRow("English locale") << QLocale(QLocale::English, QLocale::UnitedStates).uiLanguages()
                                  << Language::kEnglish;
  QTest::newRow("English first, then Russian")
      << QStringList{"en-US", "ru-RU"} << Language::kEnglish;
  QTest::newRow("Russian") << QStringList{"ru-RU", "ru"} << Language::kRussian;
  QTest::newRow("Russian locale") << QLocale(QLocale::Russian, QLocale::Russia).uiLanguages()
                                  << Language::kRussian;
  QTest::newRow("German locale") << QLocale(QLocale::German, QLocale::Germany).uiLanguages()
                                 << Language::kRussian;
  QTest::newRow("German first, then English")
      << QStringList{"de-DE", "en-US"} << Language::kRussian;
  QTest::newRow("C locale") << QLocale::c().uiLanguages() << Language::kRussian;
  QTest::newRow("none") << QStringList{} << Language::kRussian;
}

// English when the system's first language is English, Russian otherwise.
void LanguageWindowTest::chosenLanguage() {
  QFETCH(QStringList, ui_languages);
  QFETCH(Language, language);
  // Checks only the choice itself; no catalogue is loaded and no window is made here.
  QCOMPARE(startup::WindowsLanguage(ui_languages), language);
}

// SpeedText(1536.0) is expected as 1.5 KB/s, since 1536 / 1024 = 1.5, written "1,5" with a Russian
// decimal comma; RemainingText of 5 seconds reads "0:05".
void LanguageWindowTest::windowTexts_data() {
  QTest::addColumn<QStringList>("ui_languages");
  QTest::addColumn<QStringList>("texts");
  // Main caption, its three column titles, the add-files tooltip; the
  // packer's caption, buttons and column titles; a status text kept as a
  // constant; a code page's name; the menu's extract entry.
  QTest::newRow("English") << QStringList{"en-US", "en"}
                           << QStringList{"Quorvel",
                                          "File name",
                                          "File size",
                                          "Folder",
                                          "Adding files to an archive",
                                          "Add",
                                          "Remove",
                                          "Remove all",
                                          "Pack",
                                          "File name",
                                          "File size",
                                          "Path",
                                          "Done",
                                          "Extracting file - ",
                                          "Packing file - ",
                                          "Windows-1251 (Cyrillic)",
                                          "1.5 KB/s",
                                          "left 0:05"};
  // Kept in one list because the German row must show exactly the Russian texts.
  const QStringList russian{"Quorvel",
                            "Имя файла",
                            "Размер файла",
                            "Папка",
                            "Добавление файлов в архив",
                            "Добавить",
                            "Удалить",
                            "Удалить все",
                            "Запаковать",
                            "Имя файла",
                            "Размер файла",
                            "Путь",
                            "Готово",
                            "Извлекается файл - ",
                            "Упаковывается файл - ",
                            "Windows-1251 (кириллица)",
                            "1,5 КБ/с",
                            "осталось 0:05"};
  QTest::newRow("Russian") << QStringList{"ru-RU", "ru"} << russian;
  QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany).uiLanguages() << russian;
}

void LanguageWindowTest::windowTexts() {
  QFETCH(QStringList, ui_languages);
  QFETCH(QStringList, texts);
  StartIn(ui_languages);
  // Both lists' models are read for their column titles; the packer's third column is "Path" where
  // the main list says "Folder".
  const QAbstractItemModel* main_list = form1_->ListView1->model();
  const QAbstractItemModel* packer_list = form2_->ListView1->model();
  // Must keep the order of the data rows' strings, since the whole list is compared at once.
  const QStringList shown{form1_->windowTitle(),
                          ColumnTitle(main_list, 0),
                          ColumnTitle(main_list, 1),
                          ColumnTitle(main_list, 2),
                          form2_->windowTitle(),
                          form2_->BitBtn1->text(),
                          form2_->BitBtn2->text(),
                          form2_->BitBtn3->text(),
                          form2_->BitBtn4->text(),
                          ColumnTitle(packer_list, 0),
                          ColumnTitle(packer_list, 1),
                          ColumnTitle(packer_list, 2),
                          ui::Translated("unit1::TForm1", unit1::kDoneText),
                          ui::Translated("unit1::TForm1", unit1::kExtractingText),
                          ui::Translated("unit2::TForm2", unit2::kPackingText),
                          ui::CodePageText(maf::CodePage(1251)),
                          ui::SpeedText(1536.0),
                          ui::RemainingText(std::chrono::seconds(5))};
  QCOMPARE(shown, texts);
}

// The counts 1, 2, 5 and 21 pick each Russian plural form: 1 файл, 2 файла, 5 файлов, and 21 файл
// again, because 21 ends in 1; English only tells 1 from the rest. "bytes" stays untranslated in
// both.
void LanguageWindowTest::filesCounted_data() {
  QTest::addColumn<QStringList>("ui_languages");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("summary");  // the status bar's archive panel
  QTest::addColumn<QString>("tested");   // the box after a test
  const QStringList english{"en-US", "en"};
  const QStringList russian{"ru-RU", "ru"};
  QTest::newRow("English 1") << english << 1 << "n1.MAF — 1 file, 1 bytes"
                             << "The archive n1.MAF is sound.|1 file, 1 bytes.";
  QTest::newRow("English 2") << english << 2 << "n2.MAF — 2 files, 2 bytes"
                             << "The archive n2.MAF is sound.|2 files, 2 bytes.";
  QTest::newRow("English 5") << english << 5 << "n5.MAF — 5 files, 5 bytes"
                             << "The archive n5.MAF is sound.|5 files, 5 bytes.";
  QTest::newRow("English 21") << english << 21 << "n21.MAF — 21 files, 21 bytes"
                              << "The archive n21.MAF is sound.|21 files, 21 bytes.";
  QTest::newRow("Russian 1") << russian << 1 << "n1.MAF — 1 файл, 1 bytes"
                             << "Архив n1.MAF в порядке.|1 файл, 1 bytes.";
  QTest::newRow("Russian 2") << russian << 2 << "n2.MAF — 2 файла, 2 bytes"
                             << "Архив n2.MAF в порядке.|2 файла, 2 bytes.";
  QTest::newRow("Russian 5") << russian << 5 << "n5.MAF — 5 файлов, 5 bytes"
                             << "Архив n5.MAF в порядке.|5 файлов, 5 bytes.";
  QTest::newRow("Russian 21") << russian << 21 << "n21.MAF — 21 файл, 21 bytes"
                              << "Архив n21.MAF в порядке.|21 файл, 21 bytes.";
  // German falls back to Russian, plural forms included.
  QTest::newRow("German 2") << QStringList{"de-DE", "en-US"} << 2 << "n2.MAF — 2 файла, 2 bytes"
                            << "Архив n2.MAF в порядке.|2 файла, 2 bytes.";
}

// The count of files in the status bar and in the test's box, in the
// language's plural forms; the status text after the test too.
void LanguageWindowTest::filesCounted() {
  QFETCH(QStringList, ui_languages);
  QFETCH(int, count);
  QFETCH(QString, summary);
  QFETCH(QString, tested);
  StartIn(ui_languages);
  const QString archive = MakeArchive(count);
  QVERIFY(!archive.isEmpty());
  // The archive is opened directly rather than through the file dialog.
  form1_->OpenArchive(ui::TextPath(archive));
  QCOMPARE(form1_->ArchiveSummary(), summary);

  // The spy exists before the test starts, so a finish emitted during TestArchive is counted; the
  // count is checked before waiting because wait would only catch a later emission.
  QSignalSpy finished(form1_.get(), &TForm1::TestFinished);
  // The watch is set up before TestArchive because the box is modal and comes up while TestArchive
  // runs; the watch answers it from timers inside the box's own event loop.
  auto box = harness::ReadMessageBox();
  form1_->TestArchive();
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QVERIFY(box->seen());
  // Main text and informative text are joined with "|" so that a single data string covers both
  // parts of the box.
  QCOMPARE(box->text + u'|' + box->informative, tested);
  QCOMPARE(form1_->StatusText(), ui::Translated("unit1::TForm1", unit1::kSoundText));
  // Comparing with both the catalogue's lookup and a literal means a string missing from the
  // catalogue cannot pass unnoticed.
  QCOMPARE(form1_->StatusText(), ui_languages.first().startsWith(QStringLiteral("en"))
                                     ? QStringLiteral("The archive is sound")
                                     : QStringLiteral("Архив в порядке"));
}

// The expected buttons are listed already sorted, as ButtonTexts returns them: "No" before "Yes",
// "Да" before "Нет".
void LanguageWindowTest::questionBox_data() {
  QTest::addColumn<QStringList>("ui_languages");
  QTest::addColumn<QString>("question");
  QTest::addColumn<QStringList>("buttons");
  QTest::newRow("English") << QStringList{"en-US", "en"}
                           << "Delete 2 files from the archive n3.MAF?\n"
                              "They cannot be brought back."
                           << QStringList{"No", "Yes"};
  QTest::newRow("Russian") << QStringList{"ru-RU", "ru"}
                           << "Удалить 2 файла из архива n3.MAF?\nВернуть их будет нельзя."
                           << QStringList{"Да", "Нет"};
  QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany).uiLanguages()
                          << "Удалить 2 файла из архива n3.MAF?\nВернуть их будет нельзя."
                          << QStringList{"Да", "Нет"};
}

// The question before deleting members, with Qt's own buttons in the same
// language; answered No, the archive keeps them.
void LanguageWindowTest::questionBox() {
  QFETCH(QStringList, ui_languages);
  QFETCH(QString, question);
  QFETCH(QStringList, buttons);
  StartIn(ui_languages);
  // Three members, of which rows 0 and 2 get selected, give the "2 files" of the question.
  const QString archive = MakeArchive(3);
  form1_->OpenArchive(ui::TextPath(archive));
  harness::SelectRows(form1_->ListView1, {0, 2});
  // Answered No so that the archive must keep its three rows afterwards.
  auto box = harness::ReadMessageBox(QMessageBox::No);
  form1_->DeleteSelected();
  QVERIFY(box->seen());
  QCOMPARE(box->text + u'\n' + box->informative, question);
  QCOMPARE(box->icon, QMessageBox::Question);
  // Qt's Russian button texts come with an ampersand, "&Да"; when Russian is expected but that
  // text is absent, Qt's own catalogue is missing, and the case is skipped instead of failed.
  if (buttons.contains(QStringLiteral("Да")) &&
      !box->button_texts.contains(QStringLiteral("&Да"))) {
    QSKIP("Qt's Russian texts are not installed");
  }
  QCOMPARE(ButtonTexts(box->button_texts), buttons);
  // The model still holding all 3 members shows that No deleted nothing.
  QCOMPARE(form1_->Model()->rowCount(), 3);
}

// Builds the program's main around this test object, with temporary settings and Qt's Russian
// texts loaded first.
QUORVEL_WINDOW_TEST_MAIN(LanguageWindowTest)

#include "language_window_test.moc"
