// SPDX-License-Identifier: GPL-3.0-or-later
// XDG_RUNTIME_DIR for a test process whose environment gives none: Qt wants
// one, of mode 0700. What runs in it leaves things behind (a D-Bus daemon
// makes dbus-1/), so the folder goes with all it holds when the process ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace brisklet::test {

class RuntimeFolder {
 public:
  // Makes the folder in the temporary folder and sets XDG_RUNTIME_DIR to it,
  // unless XDG_RUNTIME_DIR is set already.
  RuntimeFolder() {
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    std::string name =
        (std::filesystem::temp_directory_path() / "brisklet-runtime-XXXXXX").string();
    if (!::mkdtemp(name.data())) return;
    path_ = name;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

  // Empty when the environment gave one.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace brisklet::test
