// What the main window makes of files dropped on it, for every front end.
#pragma once

#include <filesystem>
#include <vector>

namespace app {

enum class DropUse {
  kNone,           // nothing it can take: the drop is refused
  kOpen,           // one archive alone: it is opened
  kAdd,            // offered for adding to the open archive
  kRefuseDamaged,  // they would be added, but the open archive is damaged
  kPackNew,        // no archive open: offered for packing into a new one
};

// One .MAF file alone (the extension in any case) is opened; any other
// files, or several, go into the open archive, or into a new one when none
// is open.
DropUse ChooseDropUse(const std::vector<std::filesystem::path>& files, bool archive_open,
                      bool damaged);

}  // namespace app
