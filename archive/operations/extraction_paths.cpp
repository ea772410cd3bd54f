#include "maf/extraction_paths.h"

#include <memory>

#include "maf/numbered_names.h"

namespace maf {
namespace {

// A folder of the names extraction would create: what each name in it is,
// the numbering of its files, and the folder chosen for each wanted name.
struct NameFolder {
  std::unordered_map<std::string, std::unique_ptr<NameFolder>> folders;
  std::unordered_map<std::string, bool> files;
  std::unordered_map<std::string, std::string> chosen;  // wanted folder name -> name
  NumberedNames numbered;

  bool Taken(const std::string& name) const {
    return files.count(name) != 0 || folders.count(name) != 0;
  }

  // The subfolder for the wanted name and the name it got: the wanted name
  // unless a file took it, then "name (2)" and so on; a folder is entered
  // whoever created it.
  std::pair<NameFolder*, const std::string*> Enter(const std::string& wanted) {
    std::string& name = chosen[wanted];
    if (name.empty()) {
      for (int n = 1;; ++n) {
        name = n == 1 ? wanted : NumberedName(wanted, n);
        if (files.count(name) == 0) break;
      }
    }
    std::unique_ptr<NameFolder>& folder = folders[name];
    if (!folder) folder = std::make_unique<NameFolder>();
    return {folder.get(), &name};
  }

  std::string TakeFile(const std::string& wanted) {
    return numbered.Take(wanted, [&](const std::string& name) {
      if (Taken(name)) return false;
      files.emplace(name, true);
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
