#include "startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdint>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "error_box.h"

namespace startup {

namespace {

// What LoadTranslations installed last.
std::vector<QTranslator*> installed;

// Installs the catalogue `name` in `folder` for `locale`; false when there
// is none.
bool Install(QCoreApplication& application, const QLocale& locale, const QString& name,
             const QString& folder) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(locale, name, QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed.push_back(translator);
  return true;
}

}  // namespace

Language WindowsLanguage(const QStringList& ui_languages) {
  if (!ui_languages.isEmpty() && QLocale(ui_languages.first()).language() == QLocale::English) {
    return Language::kEnglish;
  }
  return Language::kRussian;
}

bool LoadTranslations(QCoreApplication& application, Language language) {
  for (QTranslator* translator : installed) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  installed.clear();
  const QString windows = QStringLiteral(":/translations");
  if (language == Language::kEnglish) {
    // Qt's own texts are English already.
    if (!Install(application, QLocale(QLocale::English), QStringLiteral("quorvel"), windows)) {
      qWarning("the windows' English catalogue is missing");
    }
    return true;
  }
  // The Russian texts are those in the code; the catalogue holds only the
  // forms of the words that go with a number ("1 файл", "3 файла").
  if (!Install(application, QLocale(QLocale::Russian), QStringLiteral("quorvel"), windows)) {
    qWarning("the windows' Russian catalogue is missing");
  }
  return Install(application, QLocale(QLocale::Russian), QStringLiteral("qtbase"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool LoadQtTranslations(QCoreApplication& application) {
  return LoadTranslations(application, Language::kRussian);
}

void ConnectWindows(unit1::TForm1& form1, unit2::TForm2& form2) {
  QObject::connect(&form1, &unit1::TForm1::AddFilesRequested, &form2, [&form2] {
    form2.PackNew();
    form2.exec();
  });
  QObject::connect(&form1, &unit1::TForm1::AddToArchiveRequested, &form2,
                   [&form2](const QString& archive, maf::CodePage code_page) {
                     form2.AppendTo(archive, code_page);
                     form2.exec();
                     form2.PackNew();
                   });
  // Dropped files are in the packer's list when it shows; any that cannot
  // be packed are told of first.
  QObject::connect(
      &form1, &unit1::TForm1::AddDroppedRequested, &form2,
      [&form2](const QString& archive, maf::CodePage code_page, const QStringList& files) {
        form2.AppendTo(archive, code_page);
        ui::Guarded([&] { form2.AddFiles(files); });
        // None of them could be taken: nothing to offer.
        if (form2.RowCount() > 0) form2.exec();
        form2.PackNew();
      });
  QObject::connect(&form1, &unit1::TForm1::PackDroppedRequested, &form2,
                   [&form2](const QStringList& files) {
                     form2.PackNew();
                     const std::int32_t before = form2.RowCount();
                     ui::Guarded([&] { form2.AddFiles(files); });
                     if (form2.RowCount() > before) form2.exec();
                   });
  QObject::connect(&form2, &unit2::TForm2::Packed, &form1, &unit1::TForm1::ShowPackedArchive);
  QObject::connect(&form2, &unit2::TForm2::Appended, &form1, &unit1::TForm1::ReloadArchive);
  QObject::connect(&form2, &unit2::TForm2::QuitRequested, &form1, [&form1, &form2] {
    form2.close();
    // Once the packer's modal loop has ended.
    QMetaObject::invokeMethod(&form1, &QWidget::close, Qt::QueuedConnection);
  });
}

}  // namespace startup
