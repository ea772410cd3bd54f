// The system's error numbers on POSIX systems: errno.
#include <cerrno>
#include <system_error>

#include "maf/errors.h"
#include "system/error_text.h"

namespace maf {

// The errno value a create reports when the name is taken; PendingFile passes it to CreateError
// once its temporary names run out.
const int kFileExistsError = EEXIST;

// ENOTDIR counts as not found, since a path through a plain file names nothing.
bool IsNotFoundError(int system_error) { return system_error == ENOENT || system_error == ENOTDIR; }

std::string SystemErrorText(int system_error) {
  std::string text = std::system_category().message(system_error);
  detail::TrimErrorText(text);
  return text;
}

// Fixed texts for common failures; any other number is shown as digits.
std::string SourceErrorText(int system_error) {
  switch (system_error) {
    case ENOENT:
      return "The specified file was not found";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
  }
  return "I/O error " + std::to_string(system_error);
}

}  // namespace maf
