/*
 * Shows the program's message boxes through one helper that titles each box after the program's
 * file and makes it task-modal, or passes title, text and style to the test hook when one is set.
 * A failure is sorted by its exception type: a cancel shows nothing, a source error adds its
 * file's path on a line of its own, and any other failure shows its text as a sentence.
 */
#include "message_box.h"

#include <filesystem>

#include "app/texts.h"
#include "maf/errors.h"
#include "maf/unicode.h"
#include "win_text.h"

namespace win {
namespace {

int Show(HWND owner, const std::wstring& text, UINT style) {
  const std::wstring title = BoxTitle();
  if (answer_box_for_testing != nullptr) return answer_box_for_testing(title, text, style);
  return MessageBoxW(owner, text.c_str(), title.c_str(), style | MB_TASKMODAL);
}

std::wstring Sentence(const char* utf8) { return W(app::WithFullStop(maf::Utf8ToUtf16(utf8))); }

}  // namespace

std::wstring BoxTitle() {
  wchar_t path[MAX_PATH * 4] = {};
  // GetModuleFileNameW returns how many characters it wrote, so the string is cut at that count
  // instead of at the buffer's end.
  const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  const std::wstring file = std::filesystem::path(std::wstring(path, n)).filename().wstring();
  return W(app::MessageBoxTitle(U(file)));
}

void ShowFailure(HWND owner, std::exception_ptr failure) noexcept {
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const maf::Cancelled&) {
    } catch (const maf::SourceError& error) {
      Show(owner, Sentence(error.what()) + L"\n\n" + error.path().wstring(), MB_ICONERROR | MB_OK);
    } catch (const std::exception& error) {
      Show(owner, Sentence(error.what()), MB_ICONERROR | MB_OK);
    } catch (...) {
      Show(owner, L"Unknown error.", MB_ICONERROR | MB_OK);
    }
  } catch (...) {
    // Showing the box failed too (out of memory); there is nobody left to tell.
  }
}

void ShowReport(HWND owner, std::u16string_view text, UINT icon) {
  Show(owner, W(text), icon | MB_OK);
}

bool Ask(HWND owner, std::u16string_view question) {
  return Show(owner, W(question), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

}  // namespace win
