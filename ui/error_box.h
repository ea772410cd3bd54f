// The application-level handler: every failure of a command ends here, in one
// message box over the active window. Command handlers run their bodies
// through Guarded so that no exception crosses Qt's event loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>

namespace ui {

// The title of the message box for a program file named `file_name`: the
// name up to its first full stop, every character after the first in lower
// case. "PROJECT1.EXE" -> "Project1".
QString MessageBoxTitle(const QString& file_name);

// `message` with a full stop appended when its last character comes after
// the full stop in character order (a letter or a digit, for example).
QString WithFullStop(const QString& message);

// A line of the library's (which starts in lower case and has no full stop)
// as a sentence of its own: the first letter in upper case, and a full stop
// at the end unless it ends with one.
QString Sentence(const QString& line);

// Shows the failure held by `failure` in a modal message box over the active
// window: critical icon, one OK button, the title of the running program's
// file. A failure concerning a source file adds that file's path, since its
// text names none. maf::Cancelled is no failure and shows nothing.
void ShowFailure(std::exception_ptr failure) noexcept;

// ShowFailure with a second button, `offer`, beside OK (none when `offer`
// is empty). True when the user chose the offer.
bool ShowFailureOffering(std::exception_ptr failure, const QString& offer) noexcept;

// ShowFailure with `note` under the message, after the source file's path
// when the failure names one: what became of the user's work, for example.
void ShowFailureNoting(std::exception_ptr failure, const QString& note) noexcept;

// Shows a report that is no failure in the same kind of box, with `icon`.
// `details`, when given, can be unfolded under the text.
void ShowReport(QMessageBox::Icon icon, const QString& text, const QString& informative_text,
                const QString& details = {});

// Shows a report with OK and a button for each of `choices`; returns the
// index of the choice taken, or -1 for OK.
int OfferChoices(QMessageBox::Icon icon, const QString& text, const QString& informative_text,
                 const QStringList& choices);

// Asks `question` in a box with the same title, question icon, Yes and No,
// No the default. True when the answer is Yes.
bool Ask(const QString& question, const QString& informative_text);

// True when `name` can be a file's name in an archive: it has none of the
// characters that separate a stored name's parts (\ / :), which would
// make part of it a folder. Otherwise says so in a box and returns false.
bool AcceptFileName(const QString& name);

// Lets the letters that choose the buttons of `box` with Alt ("&Да",
// "&Нет") work on a Latin keyboard layout too: Alt with the key that
// carries the letter on the Russian layout (Д is on L, Н on Y) clicks the
// button as well.
void AddLatinMnemonics(QMessageBox& box);

// Runs `body`; whatever it throws goes to ShowFailure.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ShowFailure(std::current_exception());
  }
}

}  // namespace ui
