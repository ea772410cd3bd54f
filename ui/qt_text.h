// Between the library's texts (UTF-16, UTF-8, paths) and Qt's.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "maf/codepage.h"
#include "maf/names.h"

namespace ui {

inline QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

inline QString PathText(const std::filesystem::path& path) {
  return ToQString(maf::PathToUtf16(path));
}

inline std::filesystem::path TextPath(const QString& text) {
  return maf::Utf16ToPath(text.toStdU16String());
}

// What the lists show for a file: its display name, and its size as text.
inline QString DisplayNameText(const std::u16string& path) {
  return ToQString(maf::DisplayName(path));
}
inline QString SizeText(std::int64_t size) { return QString::fromStdString(maf::SizeText(size)); }

}  // namespace ui
