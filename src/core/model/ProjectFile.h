#pragma once
// The project file (".grix"): a headerless sequence of little-endian int32
// values and length-prefixed GBK strings. The screen model and comm device are
// stored by name and looked up in screen.lib and device.lib when reading.
#include "core/Result.h"
#include "core/app/ProgramFiles.h"
#include "core/model/Project.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

// Messages of a project whose models are not in the libraries.
inline constexpr const char *kScreenModelNotFound = "该工程所用的显示器型号未找到!";
inline constexpr const char *kCommDeviceNotFound = "该工程所关联的设备型号未找到!";
// Message of a file that ends early or holds a damaged length prefix. The
// editor shows only its own "打开工程失败!" for it; the command line prints it.
inline constexpr const char *kProjectDamaged = "工程文件已损坏或不完整";

// The bytes of the project file. Every picture's organ count is taken from
// its header (storeOrganCount brings the current picture's up to date). The
// selection marks are the editor's: the file holds every organ unselected.
std::string formatProject(const CProject &project);
// Writes the current picture's organ count into its header, as the file and
// the compiler read it; the selection stays as it is.
void storeOrganCount(CProject &project);
// Writes the file by atomic replacement; on failure the old file is intact
// and the message is the system's file-error text.
Status writeProject(const std::string &path, const CProject &project);

struct ReadProjectInfo {
    int screenIndex = -1; // index of the screen model in screen.lib
    int deviceIndex = -1; // index of the comm device in device.lib
};

// Parses project bytes against library records already read. The whole file
// is read first: on failure `project` is untouched; on success it holds the
// read project (slots the file does not fill keep stale records that are
// never read). Picture 1 becomes current with its organ count loaded. Up/down
// targets are left as stored (the document renumbers after an open).
// A damaged library record of the project's model is blamed on its library,
// named `libraryNames` (screen library, device library) in the message.
struct LibraryNames {
    std::string screens = "screen.lib";
    std::string devices = "device.lib";
};
Status parseProject(std::string_view bytes, const std::vector<std::string> &screenRecords,
                    const std::vector<std::string> &deviceRecords, CProject &project, ReadProjectInfo *info = nullptr,
                    const LibraryNames &libraryNames = {});

// Reads screen.lib, device.lib and the project file, then parseProject.
Status readProject(const std::string &path, const ProgramPaths &paths, CProject &project,
                   ReadProjectInfo *info = nullptr);

} // namespace grix
