/*
 * Decides what a drop on the main window does, from the dropped paths and whether an archive is
 * open and damaged.
 */
#include "app/drops.h"

#include <algorithm>
#include <string>

namespace app {

DropUse ChooseDropUse(const std::vector<std::filesystem::path>& files, bool archive_open,
                      bool damaged) {
  if (files.empty()) return DropUse::kNone;
  if (files.size() == 1) {
    std::u16string extension = files[0].extension().u16string();
    // Only ASCII A to Z are lowered, so ".MAF" and ".Maf" both open; one file with another
    // extension goes on to packing or adding.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; });
    if (extension == u".maf") return DropUse::kOpen;
  }
  if (!archive_open) return DropUse::kPackNew;
  return damaged ? DropUse::kRefuseDamaged : DropUse::kAdd;
}

}  // namespace app
