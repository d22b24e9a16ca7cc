/*
 * Parses and formats the text records of screen.lib and device.lib: screen models with their keys,
 * and communication devices with their variables and a convention text. Each parser walks its
 * record with a Cursor, reading fixed-width hex or decimal fields and length-prefixed names. Each
 * nested key or variable record comes after a two-hex-digit length and is handed to its own
 * parser. The formatters write the same layouts field for field. The name helpers read only the
 * leading name field, so a stored record can be found without a full parse.
 */
#include "core/libraries/Records.h"

#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <cstdio>

namespace grix {
namespace {

std::string hexDigit(int v) {
    char buf[4];
    // Only the low four bits are printed: 10 gives "a", and 17 gives "1".
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v & 0xF));
    return buf;
}

// Reads a record from left to right; any field that runs past the end marks
// the cursor as failed, and the parser then reports the record as damaged.
class Cursor {
public:
    explicit Cursor(std::string_view record) : rec_(record) {}
    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::string_view take(std::size_t len) {
        // Once a take fails, every later take also returns an empty view. A single ok() check
        // after a run of fields therefore catches a short field anywhere in that run.
        if (!ok_ || pos_ + len > rec_.size()) {
            ok_ = false;
            return {};
        }
        auto v = rec_.substr(pos_, len);
        pos_ += len;
        return v;
    }
    // After a failure these parse empty views. The value does not matter, because the parser then
    // refuses the record.
    int hex(std::size_t len) { return static_cast<int>(parseHex(take(len))); }
    int dec(std::size_t len) { return static_cast<int>(parseDec(take(len))); }
    // The eight hex digits are read as an unsigned pattern and taken as signed, so "ffffff80" is
    // -128. hex8 in formatDeviceVariable writes it back the same way.
    std::int32_t hex8() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(parseHex(take(8)))); }
    std::string_view rest() { return ok_ ? rec_.substr(pos_) : std::string_view{}; }

private:
    std::string_view rec_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

template <typename T> Result<T> damaged(const char *what) {
    return Result<T>::failure(std::string(what) + "记录不完整");
}

} // namespace

// Layout: one flag character ("0" means a system key), four decimal digits of style, two hex
// digits of name length, then the name. Any flag other than "0" makes a non-system key.
Result<ScreenKey> parseScreenKey(std::string_view record) {
    Cursor c(record);
    ScreenKey key;
    key.systemKey = c.take(1) == "0";
    key.style = c.dec(4);
    int len = c.hex(2);
    key.name = std::string(c.take(static_cast<std::size_t>(len)));
    if (!c.ok())
        return damaged<ScreenKey>("按键");
    return key;
}

std::string formatScreenKey(const ScreenKey &key) {
    char style[16];
    std::snprintf(style, sizeof style, "%04d", key.style);
    // A 65-byte name gets the length "41". For a system key, the flag "0" mirrors what
    // parseScreenKey reads.
    return std::string(key.systemKey ? "0" : "1") + style + hex2(static_cast<int>(key.name.size())) + key.name;
}

// Layout: the name length (2 hex digits) and the name, then the pixel ratio (1 hex digit), width
// and height (4 each), minimum spacing (2), download start and end (4 each), and the key count
// (2), followed by the keys.
Result<ScreenModel> parseScreenModel(std::string_view record) {
    Cursor c(record);
    ScreenModel m;
    int n = c.hex(2);
    m.name = std::string(c.take(static_cast<std::size_t>(n)));
    m.pixelRatio = c.hex(1);
    m.width = c.hex(4);
    m.height = c.hex(4);
    m.minSpacing = c.hex(2);
    m.downloadStart = c.hex(4);
    m.downloadEnd = c.hex(4);
    int keyCount = c.hex(2);
    // The header is checked before the loop, so a key count read from a short record is never
    // used.
    if (!c.ok())
        return damaged<ScreenModel>("显示器");
    // At most kMaxScreenKeys keys are read; any keys beyond that are not parsed.
    for (int i = 0; i < keyCount && i < kMaxScreenKeys; ++i) {
        int len = c.hex(2);
        auto keyRecord = c.take(static_cast<std::size_t>(len));
        if (!c.ok())
            return damaged<ScreenModel>("显示器");
        auto key = parseScreenKey(keyRecord);
        // A damaged key fails the whole model with the key's own message.
        if (!key)
            return key.status();
        m.keys.push_back(std::move(*key));
    }
    return m;
}

std::string formatScreenModel(const ScreenModel &m) {
    std::string out = hex2(static_cast<int>(m.name.size())) + m.name + hexDigit(m.pixelRatio) + hex4(m.width) +
                      hex4(m.height) + hex2(m.minSpacing) + hex4(m.downloadStart) + hex4(m.downloadEnd) +
                      hex2(static_cast<int>(m.keys.size()));
    for (const auto &key : m.keys) {
        std::string rec = formatScreenKey(key);
        out += hex2(static_cast<int>(rec.size())) + rec;
    }
    return out;
}

// Layout: kind ("1" means byte), the name length as one decimal digit, and the name. A byte
// variable then has multi-select, read-only and unit-size characters, while a bit variable has
// only read-only. Next come the radix (1 hex digit); start, end and encoding (4 each); and for a
// byte variable, lower and upper (8 each).
Result<DeviceVariable> parseDeviceVariable(std::string_view record) {
    Cursor c(record);
    DeviceVariable v;
    auto kind = c.take(1);
    v.isByte = kind == "1";
    int len = c.dec(1);
    v.name = std::string(c.take(static_cast<std::size_t>(len)));
    if (v.isByte) {
        v.multiSelect = c.take(1) == "1";
        // Any character other than "0" counts as read-only.
        v.readOnly = c.take(1) != "0";
        v.unitBytes = c.dec(1);
    } else {
        v.readOnly = c.take(1) != "0";
        v.unitBytes = 1;
    }
    // One hex digit holds the radix, so 10 is stored as "a" and 8 as "8".
    v.radix = c.hex(1);
    v.start = c.hex(4);
    v.end = c.hex(4);
    v.encoding = c.hex(4);
    if (v.isByte) {
        v.lower = c.hex8();
        v.upper = c.hex8();
    }
    if (!c.ok())
        return damaged<DeviceVariable>("变量");
    return v;
}

std::string formatDeviceVariable(const DeviceVariable &v) {
    std::string out = v.isByte ? "1" : "0";
    // The parser reads this length back as a single decimal digit.
    out += std::to_string(v.name.size()) + v.name;
    if (v.isByte)
        out += std::string(v.multiSelect ? "1" : "0") + (v.readOnly ? "1" : "0") + std::to_string(v.unitBytes);
    else
        out += v.readOnly ? "1" : "0";
    out += hexDigit(v.radix) + hex4(v.start) + hex4(v.end) + hex4(v.encoding);
    if (v.isByte)
        out += hex8(v.lower) + hex8(v.upper);
    return out;
}

// Layout: the flag ("0" means integrated), the name length (2 hex digits) and the name, and the
// variable count (2). Then come the length-prefixed variables, and last the convention length (4
// hex digits) and its text.
Result<CommDevice> parseCommDevice(std::string_view record) {
    Cursor c(record);
    CommDevice d;
    d.integrated = c.take(1) == "0";
    int n = c.hex(2);
    d.name = std::string(c.take(static_cast<std::size_t>(n)));
    int count = c.hex(2);
    if (!c.ok())
        return damaged<CommDevice>("设备");
    // At most kMaxDeviceVariables variables are read.
    for (int i = 0; i < count && i < kMaxDeviceVariables; ++i) {
        int len = c.hex(2);
        auto varRecord = c.take(static_cast<std::size_t>(len));
        if (!c.ok())
            return damaged<CommDevice>("设备");
        auto v = parseDeviceVariable(varRecord);
        if (!v)
            return v.status();
        d.variables.push_back(std::move(*v));
    }
    // Four hex digits limit the convention to 0xffff bytes, the kConventionBytes limit of the
    // dialog.
    int conventionLength = c.hex(4);
    d.convention = std::string(c.take(static_cast<std::size_t>(conventionLength)));
    if (!c.ok())
        return damaged<CommDevice>("设备");
    return d;
}

std::string formatCommDevice(const CommDevice &d) {
    std::string out = std::string(d.integrated ? "0" : "1") + hex2(static_cast<int>(d.name.size())) + d.name +
                      hex2(static_cast<int>(d.variables.size()));
    for (const auto &v : d.variables) {
        std::string rec = formatDeviceVariable(v);
        out += hex2(static_cast<int>(rec.size())) + rec;
    }
    out += hex4(static_cast<int>(d.convention.size())) + d.convention;
    return out;
}

std::vector<ScreenKey> defaultScreenKeys() {
    // Both default keys are system keys with no style.
    return {ScreenKey{true, 9999, gbk("∧")}, ScreenKey{true, 9999, gbk("∨")}};
}

std::string screenModelName(std::string_view record) {
    // The first two hex digits are the name length, and the name starts right after them, as in
    // parseScreenModel.
    return std::string(field(record, 2, static_cast<std::size_t>(hexField(record, 0, 2))));
}

std::string commDeviceName(std::string_view record) {
    // Offset 1 skips the integrated flag before the name length.
    return std::string(field(record, 3, static_cast<std::size_t>(hexField(record, 1, 2))));
}

namespace {
template <typename NameOf>
int findByName(const std::vector<std::string> &records, std::string_view name, NameOf nameOf) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (nameOf(records[i]) == name)
            return static_cast<int>(i);
    return -1;
}
} // namespace

int findScreenModel(const std::vector<std::string> &records, std::string_view name) {
    return findByName(records, name, screenModelName);
}

int findCommDevice(const std::vector<std::string> &records, std::string_view name) {
    return findByName(records, name, commDeviceName);
}

} // namespace grix
