// What a file manager's actions on files ask of the program: extract
// archives beside themselves or each into a folder of its own, or pack
// files into a new archive; done with a progress window alone, no main
// window. The desktop entry, KDE's service menu and Thunar's custom actions
// start the program with one of these options.
#pragma once

#include <QStringList>
#include <filesystem>

#include "maf/paths.h"

namespace ui {

struct DesktopAction {
  enum Kind { kNone, kExtractHere, kExtractToFolder, kPack };
  Kind kind = kNone;
  QStringList files;  // as given
};

// The action that `arguments` (the program's, its own name first) name
// with their first option: "--extract-here", "--extract-to-folder" or
// "--pack", the files following. kNone when they name none.
DesktopAction ParseDesktopAction(const QStringList& arguments);

// The files packing `files` stores, in order: a file as given, a folder as
// the regular files below it, in name order. Links are followed.
maf::PathList PackSources(const QStringList& files);

// The archive packing `files` writes: beside the first of them, named after
// it alone or after the folder of the first when there are several,
// with ".MAF" after the name; "NAME (2).MAF" and so on when that is taken.
std::filesystem::path PackTarget(const QStringList& files);

// Does `action` with a progress window that can stop it, archive after
// archive; a failure is shown in a box and ends the work. Returns the exit
// status: 0 when everything was done, 1 when something failed or was
// stopped, 2 when the action has no files.
int RunDesktopAction(const DesktopAction& action);

}  // namespace ui
