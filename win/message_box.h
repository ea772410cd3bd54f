// The program's message boxes: titled after the program's file, a failure
// with the critical icon and one OK button, a question with Yes and No.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

namespace win {

// The title of every box: the program file's name by the title rule
// ("quorvel.exe" -> "Quorvel" for a file named "Quorvel.exe").
std::wstring BoxTitle();

// Shows the failure held by `failure` over `owner`: its text as a sentence,
// and for a failure concerning a source file that file's path. Cancelled
// is no failure and shows nothing.
void ShowFailure(HWND owner, std::exception_ptr failure) noexcept;

// Shows a report that is no failure, with `icon` (MB_ICONINFORMATION, ...).
void ShowReport(HWND owner, std::u16string_view text, UINT icon);

// Asks `question`; true when the answer is Yes. No is the default.
bool Ask(HWND owner, std::u16string_view question);

// For tests: called instead of showing a box, with the box's text and
// style; returns the button chosen (IDOK, IDYES, IDNO).
inline int (*answer_box_for_testing)(const std::wstring& title, const std::wstring& text,
                                     UINT style) = nullptr;

}  // namespace win
