// Small helpers shared by the tests: scratch folders and whole-file access.
#pragma once

#include <string>

namespace testsupport {

// A fresh, empty folder under the system's temporary directory; removed with
// everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

  private:
    std::string path_;
};

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);

// Folder of the test executables' generated data (the build's bin/ folder).
std::string binaryDir();
std::string sourceDir();

} // namespace testsupport
