#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace grix::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "grix-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
    std::error_code ec;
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

} // namespace grix::test
