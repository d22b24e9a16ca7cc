#include "core/model/ProjectFile.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Activation.h"
#include "core/model/Organs.h"

#include <algorithm>
#include <array>

namespace grix {

std::string formatProject(const CProject &project) {
    std::string out;
    appendLengthPrefixed(out, project.screen.name);
    appendLengthPrefixed(out, project.deviceName);
    for (int v : {project.integrated, project.baudRate, project.station, project.reserved1, project.reserved2})
        appendI32(out, v);
    appendLengthPrefixed(out, project.projectSettings);
    appendLengthPrefixed(out, project.rationSettings);
    appendLengthPrefixed(out, project.alarmSettings);
    const int keys = std::clamp(project.screen.keyCount, 0, kMaxKeys);
    for (int k = 0; k < keys; ++k)
        appendI32(out, project.screen.keyStyle[static_cast<std::size_t>(k)]);
    const int pictures = std::clamp(project.pictureCount, 1, kMaxPictures);
    appendI32(out, pictures);
    for (int p = 1; p <= pictures; ++p) {
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(p - 1)];
        const int n = project.pictureOrganCount(p);
        for (int i = 0; i <= n; ++i)
            appendLengthPrefixed(out, slots[static_cast<std::size_t>(i)]);
    }
    return out;
}

Status writeProject(const std::string &path, const CProject &project) {
    return writeFileAtomic(path, formatProject(project));
}

namespace {

// What a project file holds, read completely before the model is touched.
struct ProjectItems {
    std::array<int, 5> ints{}; // integrated, baudRate, station, reserved1, reserved2
    std::array<std::string, 3> settings;
    std::vector<int> keyStyles;
    std::vector<std::vector<std::string>> pictures; // header, then the organs
};

bool readItems(ByteReader &in, int keyCount, ProjectItems &items) {
    for (int &v : items.ints) {
        auto value = in.i32();
        if (!value)
            return false;
        v = *value;
    }
    for (std::string &s : items.settings) {
        auto value = readLengthPrefixed(in);
        if (!value)
            return false;
        s = std::move(*value);
    }
    for (int k = 0; k < keyCount; ++k) {
        auto style = in.i32();
        if (!style)
            return false;
        items.keyStyles.push_back(*style);
    }
    auto pictures = in.i32();
    if (!pictures || *pictures < 1 || *pictures > kMaxPictures)
        return false;
    items.pictures.resize(static_cast<std::size_t>(*pictures));
    for (std::vector<std::string> &slots : items.pictures) {
        auto header = readLengthPrefixed(in);
        if (!header)
            return false;
        const int n = std::clamp(getField(*header, header::organCount), 0, kMaxOrgans);
        slots.reserve(static_cast<std::size_t>(n) + 1);
        slots.push_back(std::move(*header));
        for (int i = 1; i <= n; ++i) {
            auto record = readLengthPrefixed(in);
            if (!record)
                return false;
            slots.push_back(std::move(*record));
        }
    }
    return true;
}

} // namespace

Status parseProject(std::string_view bytes, const std::vector<std::string> &screenRecords,
                    const std::vector<std::string> &deviceRecords, CProject &project, ReadProjectInfo *info) {
    const Status damaged = Status::failure(kProjectDamaged);
    ByteReader in(bytes);
    auto screenName = readLengthPrefixed(in);
    if (!screenName)
        return damaged;
    const int screenIndex = findScreenModel(screenRecords, *screenName);
    if (screenIndex < 0)
        return Status::failure(kScreenModelNotFound);
    auto deviceName = readLengthPrefixed(in);
    if (!deviceName)
        return damaged;
    const int deviceIndex = findCommDevice(deviceRecords, *deviceName);
    if (deviceIndex < 0)
        return Status::failure(kCommDeviceNotFound);
    auto screen = parseScreenModel(screenRecords[static_cast<std::size_t>(screenIndex)]);
    if (!screen)
        return screen.status();
    auto device = parseCommDevice(deviceRecords[static_cast<std::size_t>(deviceIndex)]);
    if (!device)
        return device.status();
    ProjectItems items;
    if (!readItems(in, static_cast<int>(std::min<std::size_t>(screen->keys.size(), kMaxKeys)), items))
        return damaged;

    // Everything is read: only now is the open project replaced, so a refused
    // file leaves it as it was. The clipboard lives for the whole run and
    // stays; slots the file does not fill are never read.
    CProject &p = project;
    activateScreenModel(p, *screen);
    activateCommDevice(p, *device);
    p.deviceName = std::move(*deviceName);
    int *ints[] = {&p.integrated, &p.baudRate, &p.station, &p.reserved1, &p.reserved2};
    for (std::size_t i = 0; i < items.ints.size(); ++i)
        *ints[i] = items.ints[i];
    p.projectSettings = std::move(items.settings[0]);
    p.rationSettings = std::move(items.settings[1]);
    p.alarmSettings = std::move(items.settings[2]);
    std::copy(items.keyStyles.begin(), items.keyStyles.end(), p.screen.keyStyle.begin());
    p.pictureCount = static_cast<int>(items.pictures.size());
    for (std::size_t pic = 0; pic < items.pictures.size(); ++pic)
        std::move(items.pictures[pic].begin(), items.pictures[pic].end(), p.organs[pic].begin());
    p.currentPicture = 1;
    p.loadOrganCount();
    p.resetUndo();
    if (info) {
        info->screenIndex = screenIndex;
        info->deviceIndex = deviceIndex;
    }
    return Status::success();
}

Status readProject(const std::string &path, const ProgramPaths &paths, CProject &project, ReadProjectInfo *info) {
    auto screens = readRecordList(paths.screenLib);
    if (!screens)
        return screens.status();
    auto devices = readRecordList(paths.deviceLib);
    if (!devices)
        return devices.status();
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.status();
    return parseProject(*bytes, *screens, *devices, project, info);
}

} // namespace grix
