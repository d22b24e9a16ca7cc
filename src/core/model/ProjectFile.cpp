#include "core/model/ProjectFile.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Activation.h"
#include "core/model/Organs.h"

#include <algorithm>
#include <memory>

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

// Reads the items of the file that follow the two names into `p`.
bool readItems(ByteReader &in, CProject &p) {
    int *ints[] = {&p.integrated, &p.baudRate, &p.station, &p.reserved1, &p.reserved2};
    for (int *v : ints) {
        auto value = in.i32();
        if (!value)
            return false;
        *v = *value;
    }
    for (std::string *s : {&p.projectSettings, &p.rationSettings, &p.alarmSettings}) {
        auto value = readLengthPrefixed(in);
        if (!value)
            return false;
        *s = std::move(*value);
    }
    for (int k = 0; k < p.screen.keyCount; ++k) {
        auto style = in.i32();
        if (!style)
            return false;
        p.screen.keyStyle[static_cast<std::size_t>(k)] = *style;
    }
    auto pictures = in.i32();
    if (!pictures || *pictures < 1 || *pictures > kMaxPictures)
        return false;
    p.pictureCount = *pictures;
    for (int pic = 1; pic <= p.pictureCount; ++pic) {
        PictureSlots &slots = p.organs[static_cast<std::size_t>(pic - 1)];
        auto header = readLengthPrefixed(in);
        if (!header)
            return false;
        slots[0] = std::move(*header);
        const int n = p.pictureOrganCount(pic);
        for (int i = 1; i <= n; ++i) {
            auto record = readLengthPrefixed(in);
            if (!record)
                return false;
            slots[static_cast<std::size_t>(i)] = std::move(*record);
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

    // Read into a fresh model so that a failure leaves the open project as it
    // was. The clipboard lives for the whole run and comes along.
    auto fresh = std::make_unique<CProject>();
    fresh->clipboard = project.clipboard;
    fresh->clipboardCount = project.clipboardCount;
    if (Status st = activateScreenModel(*fresh, screenRecords[static_cast<std::size_t>(screenIndex)]); !st)
        return st;
    if (Status st = activateCommDevice(*fresh, deviceRecords[static_cast<std::size_t>(deviceIndex)]); !st)
        return st;
    fresh->deviceName = *deviceName;
    if (!readItems(in, *fresh))
        return damaged;
    fresh->currentPicture = 1;
    fresh->loadOrganCount();
    fresh->resetUndo();
    project = std::move(*fresh);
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
