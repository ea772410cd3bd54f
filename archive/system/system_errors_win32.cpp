// The system's error numbers on Windows: GetLastError().
#include <windows.h>

#include "maf/errors.h"
#include "maf/unicode.h"
#include "system/error_text.h"

namespace maf {

const int kFileExistsError = ERROR_FILE_EXISTS;

// ERROR_INVALID_NAME counts as not found too, since a name Windows rejects can name no existing
// file.
bool IsNotFoundError(int system_error) {
  return system_error == ERROR_FILE_NOT_FOUND || system_error == ERROR_PATH_NOT_FOUND ||
         system_error == ERROR_INVALID_NAME;
}

std::string SystemErrorText(int system_error) {
  // The system's message table, in the user's language, as UTF-8.
  std::string text;
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, so the address of buffer is
  // passed, cast, as the buffer itself; LocalFree below releases it whether or not text came back.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(system_error), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      nullptr);
  // length counts UTF-16 units without the terminator; zero means the system has no message for
  // this number.
  if (length > 0 && buffer != nullptr) {
    text = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
  } else {
    text = "Unknown error " + std::to_string(system_error);
  }
  if (buffer != nullptr) LocalFree(buffer);
  detail::TrimErrorText(text);
  return text;
}

// The same texts as on POSIX, with a separate one for a missing folder.
std::string SourceErrorText(int system_error) {
  switch (system_error) {
    case ERROR_FILE_NOT_FOUND:
      return "The specified file was not found";
    case ERROR_PATH_NOT_FOUND:
      return "The specified path was not found";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
  }
  return "I/O error " + std::to_string(system_error);
}

}  // namespace maf
