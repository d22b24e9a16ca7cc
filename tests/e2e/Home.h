#pragma once
// A program directory of its own (libraries copied from the build), so the
// listing and settings of one test never meet another's.
#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace grix::test {

struct Home {
    TempDir dir;
    std::string path;
    Home() : path(dir.path() + "/") {
        namespace fs = std::filesystem;
        for (const char *name :
             {"screen.lib", "device.lib", "style.lib", "lamp.lib", "funckey.lib", "user.lib", "download.ini"})
            fs::copy_file(std::string(GRIX_PROGRAM_DIR) + "/" + name, path + name);
    }
    std::string file(const std::string &name) const { return path + name; }
};

} // namespace grix::test
