#include "core/model/ProjectFile.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/model/Activation.h"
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
        appendLengthPrefixed(out, slots[0]);
        for (int i = 1; i <= n; ++i) {
            const std::string &record = slots[static_cast<std::size_t>(i)];
            appendLengthPrefixed(out, record);
            if (isSelected(record)) // the mark is the last record's first byte
                out[out.size() - record.size()] = '0';
        }
    }
    return out;
}

void storeOrganCount(CProject &project) {
    if (!project.current()[0].empty())
        setField(project.current()[0], header::organCount, std::clamp(project.organCount, 0, kMaxOrgans));
}

Status writeProject(const std::string &path, const CProject &project) {
    return writeFileAtomic(path, formatProject(project));
}

namespace {

// Walks the items after the two model names, checking every length against
// the data. The same walk runs twice: once to check the whole file, once to
// store it, so a refused file leaves the model untouched and each record is
// copied once, into its slot. `put(slot, bytes)` receives the settings
// (slots 0-2) and every record (picture p's slot i as 3 + p * 256 + i).
template <typename Ints, typename Put, typename Pictures>
bool walkItems(ByteReader in, int keyCount, Ints &&ints, Put &&put, Pictures &&pictures) {
    std::array<int, 5> values{}; // integrated, baudRate, station, reserved1, reserved2
    for (int &v : values) {
        auto value = in.i32();
        if (!value)
            return false;
        v = *value;
    }
    std::string converted;
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = readLengthPrefixedView(in, converted);
        if (!value)
            return false;
        put(i, *value);
    }
    std::array<int, kMaxKeys> keyStyles{};
    for (int k = 0; k < keyCount; ++k) {
        auto style = in.i32();
        if (!style)
            return false;
        keyStyles[static_cast<std::size_t>(k)] = *style;
    }
    ints(values, keyStyles);
    auto count = in.i32();
    if (!count || *count < 1 || *count > kMaxPictures)
        return false;
    pictures(*count);
    for (std::size_t pic = 0; pic < static_cast<std::size_t>(*count); ++pic) {
        const std::size_t base = 3 + pic * kSlotsPerPicture;
        auto header = readLengthPrefixedView(in, converted);
        if (!header)
            return false;
        const int n = std::clamp(getField(*header, header::organCount), 0, kMaxOrgans);
        put(base, *header);
        for (int i = 1; i <= n; ++i) {
            // Each prefix says where the next one is: fetch ahead of the chain.
            in.prefetch(512);
            auto record = readLengthPrefixedView(in, converted);
            if (!record)
                return false;
            put(base + static_cast<std::size_t>(i), *record);
        }
    }
    return true;
}

// Whether the items after the model names read whole for some key count: a
// file for which none does is no project, whatever its first bytes name.
bool wholeForSomeKeyCount(const ByteReader &in) {
    auto ignore = [](auto &&...) {};
    for (int keys = 0; keys <= kMaxKeys; ++keys)
        if (walkItems(in, keys, ignore, ignore, ignore))
            return true;
    return false;
}

} // namespace

Status parseProject(std::string_view bytes, const std::vector<std::string> &screenRecords,
                    const std::vector<std::string> &deviceRecords, CProject &project, ReadProjectInfo *info,
                    const LibraryNames &libraryNames) {
    const Status damaged = Status::failure(kProjectDamaged);
    ByteReader in(bytes);
    auto screenName = readLengthPrefixed(in);
    if (!screenName)
        return damaged;
    const int screenIndex = findScreenModel(screenRecords, *screenName);
    auto deviceName = readLengthPrefixed(in);
    if (screenIndex < 0)
        return deviceName && wholeForSomeKeyCount(in) ? Status::failure(kScreenModelNotFound) : damaged;
    if (!deviceName)
        return damaged;
    const int deviceIndex = findCommDevice(deviceRecords, *deviceName);
    if (deviceIndex < 0)
        return wholeForSomeKeyCount(in) ? Status::failure(kCommDeviceNotFound) : damaged;
    auto screen = parseScreenModel(screenRecords[static_cast<std::size_t>(screenIndex)]);
    if (!screen)
        return Status::failure(libraryNames.screens + " 已损坏: 第 " + std::to_string(screenIndex + 1) +
                               " 个显示器型号的" + screen.message());
    auto device = parseCommDevice(deviceRecords[static_cast<std::size_t>(deviceIndex)]);
    if (!device)
        return Status::failure(libraryNames.devices + " 已损坏: 第 " + std::to_string(deviceIndex + 1) +
                               " 个设备型号的" + device.message());
    const int keyCount = static_cast<int>(std::min<std::size_t>(screen->keys.size(), kMaxKeys));
    auto ignore = [](auto &&...) {};
    if (!walkItems(in, keyCount, ignore, ignore, ignore))
        return damaged;

    // The whole file reads: only now is the open project replaced, so a
    // refused file leaves it as it was. Slots the file does not fill are
    // never read. Records are
    // assigned in place, so a model that held a project keeps its buffers.
    CProject &p = project;
    activateScreenModel(p, *screen);
    activateCommDevice(p, *device);
    p.deviceName = std::move(*deviceName);
    auto storeInts = [&](const std::array<int, 5> &values, const std::array<int, kMaxKeys> &keyStyles) {
        int *ints[] = {&p.integrated, &p.baudRate, &p.station, &p.reserved1, &p.reserved2};
        for (std::size_t i = 0; i < values.size(); ++i)
            *ints[i] = values[i];
        std::copy_n(keyStyles.begin(), keyCount, p.screen.keyStyle.begin());
    };
    std::string *settings[] = {&p.projectSettings, &p.rationSettings, &p.alarmSettings};
    auto store = [&](std::size_t slot, std::string_view value) {
        if (slot < 3) {
            settings[slot]->assign(value);
            return;
        }
        slot -= 3;
        PictureSlots &slots = p.organs[slot / kSlotsPerPicture];
        const std::size_t i = slot % kSlotsPerPicture;
        // The slots' own buffers lie all over the heap: fetch a few ahead.
        if (i + 8 < slots.size())
            __builtin_prefetch(slots[i + 8].data(), 1);
        slots[i].assign(value);
    };
    auto storeCount = [&](int count) { p.pictureCount = count; };
    (void)walkItems(in, keyCount, storeInts, store, storeCount);
    p.currentPicture = 1;
    p.loadOrganCount();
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
    auto bytes = readFileBytes(path, kProjectFileLimit);
    if (!bytes)
        return bytes.status();
    return parseProject(bytes->view(), *screens, *devices, project, info, {paths.screenLib, paths.deviceLib});
}

} // namespace grix
