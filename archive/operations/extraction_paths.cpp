#include "maf/extraction_paths.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "maf/numbered_names.h"
#include "maf/paths.h"

namespace maf {
namespace {

// A folder of the names extraction would create: what each name in it is,
// the numbering of its files, and the folder chosen for each wanted name.
// Names are compared by their FileNameKey, as the file system compares
// them: on Windows "Docs" is the folder "docs" made before, and "a.txt"
// after "A.txt" is numbered.
struct NameFolder {
  struct Subfolder {
    std::string name;  // as it was made first
    std::unique_ptr<NameFolder> folder;
  };
  std::unordered_map<std::string, Subfolder> folders;
  std::unordered_set<std::string> files;
  std::unordered_map<std::string, std::string> chosen;  // wanted folder name -> name
  NumberedNames numbered;

  bool Taken(const std::string& key) const {
    return files.count(key) != 0 || folders.count(key) != 0;
  }

  // The subfolder for the wanted name and the name it got: the wanted name
  // unless a file took it, then "name (2)" and so on; a folder is entered
  // whoever created it.
  std::pair<NameFolder*, const std::string*> Enter(const std::string& wanted) {
    std::string& name = chosen[FileNameKey(wanted)];
    if (name.empty()) {
      for (int n = 1;; ++n) {
        name = n == 1 ? wanted : NumberedName(wanted, n);
        if (files.count(FileNameKey(name)) == 0) break;
      }
    }
    Subfolder& sub = folders[FileNameKey(name)];
    if (!sub.folder) {
      sub.name = name;
      sub.folder = std::make_unique<NameFolder>();
    }
    return {sub.folder.get(), &sub.name};
  }

  std::string TakeFile(const std::string& wanted) {
    return numbered.Take(wanted, [&](const std::string& name) {
      std::string key = FileNameKey(name);
      if (Taken(key)) return false;
      files.insert(std::move(key));
      return true;
    });
  }
};

// A name that SafeFileName or SafeRelativePath made, with the backslashes
// and colons that only POSIX systems take as characters of a name
// replaced.
std::string Portable(std::string name) {
  for (char& c : name) {
    if (c == '\\' || c == ':') c = '_';
  }
  return name;
}

}  // namespace

std::vector<std::string> ExtractionPaths(std::span<const TFileNfo> members,
                                         const NamingOptions& options) {
  NameFolder root;
  std::vector<std::string> paths;
  paths.reserve(members.size());
  for (const TFileNfo& member : members) {
    if (!options.full_paths) {
      std::string name = SafeFileName(member.fn, options.code_page);
      if (options.portable) name = Portable(std::move(name));
      paths.push_back(root.TakeFile(name));
      continue;
    }
    std::vector<std::string> parts = SafeRelativePath(member.fn, options.code_page);
    if (options.portable) {
      for (std::string& part : parts) part = Portable(std::move(part));
    }
    NameFolder* folder = &root;
    std::string path;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      const auto [sub, name] = folder->Enter(parts[k]);
      path += *name + '/';
      folder = sub;
    }
    paths.push_back(path + folder->TakeFile(parts.back()));
  }
  return paths;
}

}  // namespace maf
