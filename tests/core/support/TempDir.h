#pragma once
// A fresh temporary directory per test, removed afterwards.
#include <filesystem>
#include <string>
#include <vector>

namespace grix::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // Path of a file inside the directory.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string slurp(const std::string &path);
void spit(const std::string &path, const std::string &bytes);
// The names in a folder, sorted.
std::vector<std::string> entries(const std::string &dir);

} // namespace grix::test
