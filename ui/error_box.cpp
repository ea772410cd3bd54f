/*
 * Builds every message box of the windows. Each takes the program file's name as its title through
 * MessageBoxTitle, a modal dialog that is showing or else the active window as its parent, and
 * Latin-layout shortcuts for its Cyrillic mnemonics. The failure entry points rethrow the
 * exception_ptr to pick the text, and they never let an exception escape, since they run inside
 * Guarded's catch.
 */
#include "error_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include "app/texts.h"
#include "maf/errors.h"
#include "translation.h"

namespace ui {
namespace {

QWidget* BoxParent() {
  QWidget* parent = QApplication::activeModalWidget();
  // A modal dialog that is showing comes first, so the box opens over it.
  return parent != nullptr ? parent : QApplication::activeWindow();
}

// The Latin letter on the key that carries each Cyrillic letter of the
// Russian layout (ЙЦУКЕН over QWERTY).
constexpr char16_t kCyrillic[] = u"йцукенгшщзфывапролджэячсмитьбю";
// Position i in kCyrillic and position i in kLatin name the same key; both strings have 30
// characters, and AddLatinMnemonics stops at kCyrillic's end.
constexpr char kLatin[] = "qwertyuiopasdfghjkl;'zxcvbnm,.";

QString BoxTitle() {
  return MessageBoxTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

}  // namespace

void AddLatinMnemonics(QMessageBox& box) {
  for (QAbstractButton* button : box.buttons()) {
    const QString text = button->text();
    const qsizetype mark = text.indexOf(u'&');
    // No '&', or one that is the last character, gives no mnemonic to map.
    if (mark < 0 || mark + 1 >= text.size()) continue;
    const char16_t letter = text[mark + 1].toLower().unicode();
    for (std::size_t i = 0; kCyrillic[i] != 0; ++i) {
      if (kCyrillic[i] != letter) continue;
      auto* keys =
          new QShortcut(QKeySequence(QKeyCombination(
                            Qt::AltModifier, Qt::Key(QChar(kLatin[i]).toUpper().unicode()))),
                        &box);
      // animateClick presses the button visibly and then emits clicked.
      QObject::connect(keys, &QShortcut::activated, button, &QAbstractButton::animateClick);
      break;
    }
  }
}

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text, const QString& informative_text,
             const QString& details) {
  QMessageBox box(icon, BoxTitle(), text, QMessageBox::Ok, BoxParent());
  box.setInformativeText(informative_text);
  box.setDetailedText(details);
  AddLatinMnemonics(box);
  box.exec();
}

// Shows the box and returns the button chosen: OK, or `offer` when given.
QAbstractButton* ShowMessageBox(const QString& text, const QString& informative_text,
                                const QString& offer = {}) {
  QMessageBox box(QMessageBox::Critical, BoxTitle(), WithFullStop(text), QMessageBox::Ok,
                  BoxParent());
  box.setInformativeText(informative_text);
  QAbstractButton* offered =
      offer.isEmpty() ? nullptr : box.addButton(offer, QMessageBox::AcceptRole);
  box.setDefaultButton(QMessageBox::Ok);
  AddLatinMnemonics(box);
  box.exec();
  // The offer counts only when it is the button clicked; OK, or no offer at all, gives nullptr.
  return box.clickedButton() == offered && offered != nullptr ? offered : nullptr;
}

}  // namespace

QString MessageBoxTitle(const QString& file_name) {
  const QString stem = file_name.left(file_name.indexOf(u'.'));
  // "ARCHIVER.EXE" gives "Archiver"; a name with no full stop is kept whole, because left(-1)
  // returns everything.
  return stem.left(1) + stem.mid(1).toLower();
}

QString WithFullStop(const QString& message) {
  // UTF-16 code units are compared with '.': "Disk full" gains a stop, while "Done!" and "(see
  // log)" end below it and are left alone.
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

QString Sentence(const QString& line) {
  if (line.isEmpty()) return line;
  QString sentence = line[0].toUpper() + line.mid(1);
  // "cannot read" becomes "Cannot read.".
  if (!sentence.endsWith(u'.')) sentence += u'.';
  return sentence;
}

void ShowReport(QMessageBox::Icon icon, const QString& text, const QString& informative_text,
                const QString& details) {
  ShowBox(icon, text, informative_text, details);
}

int OfferChoices(QMessageBox::Icon icon, const QString& text, const QString& informative_text,
                 const QStringList& choices) {
  QMessageBox box(icon, BoxTitle(), text, QMessageBox::Ok, BoxParent());
  box.setInformativeText(informative_text);
  QList<QAbstractButton*> buttons;
  for (const QString& choice : choices) buttons << box.addButton(choice, QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  AddLatinMnemonics(box);
  box.exec();
  // OK is not among `buttons`, so taking it gives indexOf's -1.
  return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

bool Ask(const QString& question, const QString& informative_text) {
  QMessageBox box(QMessageBox::Question, BoxTitle(), question, QMessageBox::Yes | QMessageBox::No,
                  BoxParent());
  box.setDefaultButton(QMessageBox::No);
  box.setInformativeText(informative_text);
  AddLatinMnemonics(box);
  // exec() returns the standard button clicked, here Yes or No.
  return box.exec() == QMessageBox::Yes;
}

bool AcceptFileName(const QString& name) {
  // "notes.txt" passes; "a/b" and "c:x" get the warning box and false.
  if (!name.contains(u'\\') && !name.contains(u'/') && !name.contains(u':')) return true;
  ShowBox(QMessageBox::Warning, Translated("ui", app::kBadFileNameText),
          QCoreApplication::translate("ui", "Имя «%1» не подходит.").arg(name), {});
  return false;
}

namespace {

// The failure box, with `note` as the last of its informative text.
bool ShowFailureBox(std::exception_ptr failure, const QString& offer,
                    const QString& note) noexcept {
  // The outer try catches whatever building or showing the box throws, which keeps the noexcept
  // promise.
  try {
    const auto with_note = [&note](const QString& informative) {
      if (note.isEmpty()) return informative;
      // The note goes on its own line under the path, or stands alone when there is no path.
      return informative.isEmpty() ? note : informative + u'\n' + note;
    };
    try {
      // Rethrown only to sort by type: Cancelled shows nothing and falls through to false, and a
      // SourceError's path goes into the informative text.
      std::rethrow_exception(failure);
    } catch (const maf::Cancelled&) {
    } catch (const maf::SourceError& error) {
      return ShowMessageBox(QString::fromUtf8(error.what()),
                            with_note(QString::fromStdString(maf::ExpandedPath(error.path()))),
                            offer) != nullptr;
    } catch (const std::exception& error) {
      return ShowMessageBox(QString::fromUtf8(error.what()), with_note({}), offer) != nullptr;
    } catch (...) {
      return ShowMessageBox(QStringLiteral("Unknown error"), with_note({}), offer) != nullptr;
    }
  } catch (...) {
    // Showing the box failed too (out of memory); there is nobody left to tell.
  }
  return false;
}

}  // namespace

void ShowFailure(std::exception_ptr failure) noexcept { ShowFailureBox(failure, {}, {}); }

bool ShowFailureOffering(std::exception_ptr failure, const QString& offer) noexcept {
  return ShowFailureBox(failure, offer, {});
}

void ShowFailureNoting(std::exception_ptr failure, const QString& note) noexcept {
  ShowFailureBox(failure, {}, note);
}

}  // namespace ui
