#pragma once
// AppFolders: which local files the app may open on behalf of outside
// input. A picture address from a page, a server reply or a message names a
// local file only when the path, resolved (".." and symbolic links
// followed), lies inside the app's home folder or its bundle's resources;
// anything else is refused, so outside input cannot make the app open or
// save an arbitrary file.
//
// Thread safety: stateless; callable from any thread.

#include <optional>
#include <string>

class AppFolders {
 public:
  // The resolved path when it lies inside the app's folders; nullopt for a
  // relative path, an empty one or one outside them.
  static std::optional<std::string> resolvedPathInside(const std::string& path);
};
