/*
 * Creates a uniquely named scratch directory for each test and removes it afterwards, and reads,
 * writes and lists files in binary form.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace grix::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "grix-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so the buffer must be writable;
    // data() gives that.
    path_ = ::mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorting makes the result independent of the order in which the directory is iterated.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace grix::test
