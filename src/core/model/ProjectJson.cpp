/*
 * Converts a project to and from a JSON text in which every GBK string appears as UTF-8. The
 * conversion helpers cross the two encodings and report failures with a location such as "picture
 * 2 organ 5". projectToJson walks the project in file order. projectFromJson fills a CProject key
 * by key, and readPicture fills each picture's slots. projectFileFromJson chains these steps: it
 * reads the JSON into a work project, checks the key styles against the screen library, formats
 * the file bytes, then parses and formats them again so that it returns only bytes that open and
 * give back the same file.
 */
#include "core/model/ProjectJson.h"

#include "core/libraries/Records.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/text/Gbk.h"
#include "core/text/Json.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

namespace grix {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// JSON key names of the five integer settings and the three settings texts. Each key's position
// must match the member at the same index in intMembers or settingsMembers.
const char *const kIntKeys[] = {"integrated", "baudRate", "station", "reserved1", "reserved2"};
const char *const kSettingsKeys[] = {"projectSettings", "rationSettings", "alarmSettings"};

// The members behind kIntKeys and kSettingsKeys, in the same order.
template <typename P> auto intMembers(P &p) {
    // Returns pointers, so writing and reading share one indexed loop over the same members. The
    // template takes both a const and a non-const CProject.
    return std::array{&p.integrated, &p.baudRate, &p.station, &p.reserved1, &p.reserved2};
}
template <typename P> auto settingsMembers(P &p) {
    return std::array{&p.projectSettings, &p.rationSettings, &p.alarmSettings};
}

// Zero-based indexes become one-based names. In recordWhere, slot 0 is the header and slot k is
// organ k, so picture index 1, slot 3 gives "picture 2 organ 3".
std::string pictureWhere(std::size_t picture) { return "picture " + std::to_string(picture + 1); }
std::string recordWhere(std::size_t picture, std::size_t slot) {
    return slot == 0 ? pictureWhere(picture) + " header" : pictureWhere(picture) + " organ " + std::to_string(slot);
}

// Rejects bytes that gbkToUtf8 cannot convert. It also rejects bytes whose UTF-8 text does not
// convert back to the identical GBK bytes, because loading the JSON would then store different
// bytes. On success only, `out` receives the UTF-8 text.
Status toText(std::string_view gbkBytes, const std::string &where, std::string &out) {
    auto utf8 = gbkToUtf8(gbkBytes);
    if (!utf8)
        return Status::failure(where + ": " + utf8.message());
    // Loading must give the same bytes back; a byte sequence that shares its
    // character with another one would not.
    auto back = utf8ToGbk(*utf8);
    if (!back || *back != gbkBytes)
        return Status::failure(where + ": does not convert back to the same GBK bytes");
    out = std::move(*utf8);
    return Status::success();
}

// Rejects a JSON value that is not a string. The UTF-8 text then becomes GBK, and any conversion
// failure message is prefixed with `where`.
Status fromText(const json &value, const std::string &where, std::string &out) {
    if (!value.is_string())
        return Status::failure(where + ": must be a string");
    auto gbkBytes = utf8ToGbk(value.get_ref<const std::string &>());
    if (!gbkBytes)
        return Status::failure(where + ": " + gbkBytes.message());
    out = std::move(*gbkBytes);
    return Status::success();
}

// On success, `out` points into `object`, so it stays valid only while that JSON value lives. A
// missing key gives an error that names it.
Status member(const json &object, const char *key, const std::string &where, const json *&out) {
    auto it = object.find(key);
    if (it == object.end())
        return Status::failure(where + ": missing key \"" + key + "\"");
    out = &*it;
    return Status::success();
}

// Only JSON integers are accepted, so 1.0 or "1" fails. The value is read as 64-bit and must fit
// int32: 2147483648 is rejected instead of being wrapped.
Status intFrom(const json &value, const std::string &where, int &out) {
    if (!value.is_number_integer())
        return Status::failure(where + ": must be an integer");
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return Status::failure(where + ": out of the 32-bit range");
    out = static_cast<int>(v);
    return Status::success();
}

// The header goes into slot 0 and organ i goes into slot i + 1. Slots past the organ array are not
// written. Each organ's selection mark is cleared, matching the file, which holds every organ
// unselected. Both keys are looked up before any slot is written, but a conversion failure halfway
// leaves the earlier slots filled.
Status readPicture(const json &pic, std::size_t index, PictureSlots &slots) {
    const std::string where = pictureWhere(index);
    if (!pic.is_object())
        return Status::failure(where + ": must be an object");
    const json *header = nullptr;
    const json *organs = nullptr;
    if (Status st = member(pic, "header", where, header); !st)
        return st;
    if (Status st = member(pic, "organs", where, organs); !st)
        return st;
    if (!organs->is_array())
        return Status::failure(where + " \"organs\": must be an array");
    if (organs->size() > static_cast<std::size_t>(kMaxOrgans))
        return Status::failure(where + ": more than 255 organs");
    if (Status st = fromText(*header, recordWhere(index, 0), slots[0]); !st)
        return st;
    for (std::size_t i = 0; i < organs->size(); ++i) {
        std::string &rec = slots[i + 1];
        if (Status st = fromText((*organs)[i], recordWhere(index, i + 1), rec); !st)
            return st;
        setSelected(rec, false);
    }
    // The organ count in the header is taken from the array length and overrides whatever the JSON
    // header text held. Three organs therefore always store a count of 3.
    setField(slots[0], header::organCount, static_cast<std::int64_t>(organs->size()));
    return Status::success();
}

} // namespace

// Each text goes through toText, so a string that would not come back as the same bytes stops the
// dump with its location. The dump contains the screen and device names, the integer and settings
// members, the key styles, and each picture's header and organs.
Result<std::string> projectToJson(const CProject &project) {
    // Keys in file order, so a dump reads like the file it shows.
    ordered_json root = ordered_json::object();
    std::string text;
    if (Status st = toText(project.screen.name, "screen", text); !st)
        return st;
    root["screen"] = text;
    if (Status st = toText(project.deviceName, "device", text); !st)
        return st;
    root["device"] = text;
    for (std::size_t i = 0; i < 5; ++i)
        root[kIntKeys[i]] = *intMembers(project)[i];
    for (std::size_t i = 0; i < 3; ++i) {
        if (Status st = toText(*settingsMembers(project)[i], kSettingsKeys[i], text); !st)
            return st;
        root[kSettingsKeys[i]] = text;
    }
    ordered_json keys = ordered_json::array();
    // The counts are clamped so that a damaged keyCount or pictureCount can never index past the
    // fixed arrays. The loop always writes at least picture 1.
    for (int k = 0; k < std::clamp(project.screen.keyCount, 0, kMaxKeys); ++k)
        keys.push_back(project.screen.keyStyle[static_cast<std::size_t>(k)]);
    root["keyStyles"] = keys;
    ordered_json pictures = ordered_json::array();
    for (int n = 1; n <= std::clamp(project.pictureCount, 1, kMaxPictures); ++n) {
        const auto index = static_cast<std::size_t>(n - 1);
        const PictureSlots &slots = project.organs[index];
        ordered_json pic = ordered_json::object();
        if (Status st = toText(slots[0], recordWhere(index, 0), text); !st)
            return st;
        pic["header"] = text;
        // Readable extras; loading ignores them.
        pic["description"] = gbkToUtf8Lossy(headerDescription(slots[0]));
        ordered_json organs = ordered_json::array();
        // Organs are taken up to the picture's own count, as pictureOrganCount gives it. Slots
        // beyond that count are left out of the dump.
        const int count = project.pictureOrganCount(n);
        for (int i = 1; i <= count; ++i) {
            if (Status st =
                    toText(slots[static_cast<std::size_t>(i)], recordWhere(index, static_cast<std::size_t>(i)), text);
                !st)
                return st;
            organs.push_back(text);
        }
        pic["organs"] = organs;
        pictures.push_back(pic);
    }
    root["pictures"] = pictures;
    return jsonText(root);
}

Result<std::unique_ptr<CProject>> projectFromJson(std::string_view text) {
    auto p = std::make_unique<CProject>();
    if (Status st = projectFromJson(text, *p); !st)
        return st;
    return p;
}

// The JSON must parse and be an object. initialise() runs before any key is read, and each field
// is then written straight into `project`. A failing key returns at once and leaves the fields
// read before it in place.
Status projectFromJson(std::string_view text, CProject &project) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded())
        return Status::failure("not valid JSON");
    if (!root.is_object())
        return Status::failure("the JSON text must be an object");
    CProject *p = &project;
    p->initialise();
    const json *value = nullptr;
    const std::string top = "project";
    auto required = [&](const char *key) { return member(root, key, top, value); };
    // `st` first holds the lookup result and then the conversion result. Whichever step failed is
    // the status that gets returned.
    if (Status st = required("screen"); !st || !(st = fromText(*value, "\"screen\"", p->screen.name)))
        return st;
    if (Status st = required("device"); !st || !(st = fromText(*value, "\"device\"", p->deviceName)))
        return st;
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string where = std::string("\"") + kIntKeys[i] + "\"";
        if (Status st = required(kIntKeys[i]); !st || !(st = intFrom(*value, where, *intMembers(*p)[i])))
            return st;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string where = std::string("\"") + kSettingsKeys[i] + "\"";
        if (Status st = required(kSettingsKeys[i]); !st || !(st = fromText(*value, where, *settingsMembers(*p)[i])))
            return st;
    }
    if (Status st = required("keyStyles"); !st)
        return st;
    if (!value->is_array() || value->size() > static_cast<std::size_t>(kMaxKeys))
        return Status::failure("\"keyStyles\": must be an array of at most 40 integers");
    // keyCount follows the array length: no more than kMaxKeys entries are allowed, and an empty
    // array is accepted.
    p->screen.keyCount = static_cast<int>(value->size());
    for (std::size_t k = 0; k < value->size(); ++k)
        if (Status st = intFrom((*value)[k], "\"keyStyles\" entry " + std::to_string(k + 1), p->screen.keyStyle[k]);
            !st)
            return st;
    if (Status st = required("pictures"); !st)
        return st;
    // Between 1 and kMaxPictures pictures are required. Picture i fills organs[i], and
    // pictureCount is set only after every picture has been read.
    if (!value->is_array() || value->empty() || value->size() > static_cast<std::size_t>(kMaxPictures))
        return Status::failure("\"pictures\": must be an array of 1 to 255 pictures");
    const json &pictures = *value;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (Status st = readPicture(pictures[i], i, p->organs[i]); !st)
            return st;
    p->pictureCount = static_cast<int>(pictures.size());
    // Picture 1 becomes current, and its organ count is loaded from the header that readPicture
    // wrote.
    p->currentPicture = 1;
    p->loadOrganCount();
    return Status::success();
}

Result<std::string> projectFileFromJson(std::string_view json, const std::vector<std::string> &screenRecords,
                                        const std::vector<std::string> &deviceRecords) {
    auto work = std::make_unique<CProject>();
    return projectFileFromJson(json, screenRecords, deviceRecords, *work);
}

// A screen model that is found and parses must have exactly as many keys as keyStyles has entries.
// A model that is not found is left to parseProject to report.
Result<std::string> projectFileFromJson(std::string_view json, const std::vector<std::string> &screenRecords,
                                        const std::vector<std::string> &deviceRecords, CProject &work) {
    if (Status st = projectFromJson(json, work); !st)
        return st;
    const CProject &p = work;
    const int screenIndex = findScreenModel(screenRecords, p.screen.name);
    if (screenIndex >= 0) {
        auto model = parseScreenModel(screenRecords[static_cast<std::size_t>(screenIndex)]);
        if (model && model->keys.size() != static_cast<std::size_t>(p.screen.keyCount))
            return Status::failure("\"keyStyles\" has " + std::to_string(p.screen.keyCount) +
                                   " entries but the screen model has " + std::to_string(model->keys.size()) + " keys");
    }
    std::string bytes = formatProject(p);
    // Read the bytes back into the same model: what was written must open.
    if (Status st = parseProject(bytes, screenRecords, deviceRecords, work); !st)
        return st;
    if (formatProject(work) != bytes)
        return Status::failure("the project does not read back as written");
    return bytes;
}

} // namespace grix
