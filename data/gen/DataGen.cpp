// Builds the libraries shipped beside the program from their readable sources:
// screen.lib, device.lib, style.lib, lamp.lib, funckey.lib, user.lib and
// GRIX.slm. Every record goes through the program's own writers and checks,
// so a source that the program would refuse fails the build.
//
// Usage: grix-datagen <source dir> <output dir>
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/libraries/SystemLibrary.h"
#include "core/libraries/Validation.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace grix;

namespace {

// Thrown for any refused source or failed write; its text already names the place, and main prints
// it and exits with 1.
struct SourceError {
    std::string text;
};

// Never returns, so callers go on after a failed check as if it held; the message reads "where:
// what".
[[noreturn]] void fail(const std::string &where, const std::string &what) { throw SourceError{where + ": " + what}; }

// Converts UTF-8 source text to the GBK bytes the libraries store; text with no GBK form stops the
// build and is quoted in the message.
std::string toGbk(const std::string &where, const std::string &utf8) {
    auto out = utf8ToGbk(utf8);
    if (!out)
        fail(where, "not representable in GBK: " + utf8);
    return *out;
}

std::string trim(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7f, such as those of UTF-8 text, from reaching
    // std::isspace as negative values.
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() of the reverse iterator points just past the last non-space, so everything from there
    // on is dropped; an all-space string becomes empty.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Splits on runs of whitespace; a blank line gives no words, so callers skip blank lines before
// reading w[0].
std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Reads the whole file and splits it into lines without their line ends; a read failure stops the
// build, naming the path.
std::vector<std::string> lines(const std::string &path) {
    auto data = readFile(path);
    if (!data)
        fail(path, data.message());
    std::vector<std::string> out;
    std::istringstream in(*data);
    for (std::string line; std::getline(in, line);) {
        // Drops the carriage return of CRLF line ends, so sources saved either way read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Parses the whole of text in the given base: "7fff" in base 16 gives 32767, while "12a" in base
// 10 is refused because parsing stops before the end.
int number(const std::string &where, const std::string &text, int base = 10) {
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used, base);
        if (used != text.size())
            fail(where, "not a number: " + text);
        return static_cast<int>(value);
    } catch (const std::logic_error &) {
        fail(where, "not a number: " + text);
    }
}

// Source files of a folder in name order (the order of the library).
std::vector<std::string> sourcesIn(const fs::path &dir) {
    std::vector<std::string> out;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            out.push_back(entry.path().string());
    // The full paths sort by file name because all share one folder; the comparison is byte-wise,
    // so "10.txt" comes before "2.txt".
    std::sort(out.begin(), out.end());
    return out;
}

// --- styles ---------------------------------------------------------------
//
// A style file holds styles one after the other:
//   style <id> | <description>
//   <rows of '#' (dark dot) and '.' (light dot)>
// ending at a blank line or the next "style" line.

struct SourceStyle {
    // Matched against other ids of the same file and against the key names of screen models.
    std::string id;
    std::string description; // GBK
    // The packed dots as formatted by formatStyleRecord, written to the library unchanged.
    std::string record;
};

// Parses the file as a small state machine: a non-empty id means a style is open and collecting
// rows, and finish turns the open style into a record and closes it. finish runs at each header,
// at each blank or ';' line and at the end of the file; once id is cleared, later calls return at
// once, so several blank lines in a row are harmless.
std::vector<SourceStyle> readStyles(const std::string &path) {
    std::vector<SourceStyle> styles;
    std::vector<std::string> rows;
    std::string id, description;
    int startLine = 0;
    auto finish = [&]() {
        if (id.empty())
            return;
        std::string where = path + ":" + std::to_string(startLine);
        if (rows.empty())
            fail(where, "style without dots");
        // The first row sets the width: 16 rows of 8 characters give a style 8 dots wide and 16
        // high.
        const int width = static_cast<int>(rows.front().size());
        const int height = static_cast<int>(rows.size());
        if (width > kMaxStyleSide || height > kMaxStyleSide)
            fail(where, "style larger than 256 dots");
        std::vector<bool> dots;
        for (const std::string &row : rows) {
            if (static_cast<int>(row.size()) != width)
                fail(where, "rows of different lengths in style " + id);
            for (char c : row) {
                if (c != '#' && c != '.')
                    fail(where, std::string("unexpected character '") + c + "' in style " + id);
                // A '.' is stored as true and a '#' as false.
                dots.push_back(c == '.');
            }
        }
        std::string gbkDescription = toGbk(where, description);
        if (gbkDescription.size() > kMaxStyleDescription)
            fail(where, "description longer than 65 bytes");
        // Ids must be unique within one file, since screen models look keys up by id.
        for (const SourceStyle &s : styles)
            if (s.id == id)
                fail(where, "style id used twice: " + id);
        styles.push_back({id, gbkDescription, formatStyleRecord(packStyleDots(width, height, dots))});
        id.clear();
        rows.clear();
    };
    auto all = lines(path);
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string line = trim(all[i]);
        if (line.rfind("style ", 0) == 0) {
            finish();
            auto bar = line.find('|');
            if (bar == std::string::npos)
                fail(path + ":" + std::to_string(i + 1), "expected: style <id> | <description>");
            // A line that starts with "style " has no '|' before index 6, so bar - 6 never
            // underflows; "style UP | up arrow" gives id "UP" and description "up arrow".
            id = trim(line.substr(6, bar - 6));
            description = trim(line.substr(bar + 1));
            startLine = static_cast<int>(i + 1);
        } else if (line.empty() || line[0] == ';') {
            finish();
        } else if (!id.empty()) {
            rows.push_back(line);
        } else {
            fail(path + ":" + std::to_string(i + 1), "dots outside a style");
        }
    }
    finish();
    return styles;
}

// --- screen models ---------------------------------------------------------
//
//   name: ZT-S0
//   ratio: 0.41:1 | 1:1
//   size: 192x64
//   spacing: 4
//   download: 0000 7fff          (hex)
//   keys: ∧* ∨* ← → ESC ...      ('*' marks a system key)
// Every key is drawn by the function-key style whose id is the key name.

std::map<std::string, std::string> keyValues(const std::string &path) {
    // Reads "key: value" lines and splits at the first colon, so "ratio: 0.41:1" gives key ratio
    // and value 0.41:1. A repeated key keeps its last value, and a "convention" key stops the
    // reading, leaving the rest of the file unread.
    std::map<std::string, std::string> out;
    for (const std::string &raw : lines(path)) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        auto colon = line.find(':');
        if (colon == std::string::npos)
            fail(path, "expected key: value in " + line);
        std::string key = trim(line.substr(0, colon));
        if (key == "convention")
            break;
        out[key] = trim(line.substr(colon + 1));
    }
    return out;
}

std::string required(const std::map<std::string, std::string> &values, const std::string &key,
                     const std::string &path) {
    auto it = values.find(key);
    if (it == values.end())
        fail(path, "missing " + key);
    return it->second;
}

// Reads one screen model and resolves each key to the position of its style in keyStyles, which is
// its index in the function-key library written earlier. Both the limit check and the full
// validation must pass.
ScreenModel readScreenModel(const std::string &path, const std::vector<SourceStyle> &keyStyles) {
    auto v = keyValues(path);
    ScreenModel m;
    m.name = toGbk(path, required(v, "name", path));
    std::string ratio = required(v, "ratio", path);
    if (ratio != "0.41:1" && ratio != "1:1")
        fail(path, "ratio must be 0.41:1 or 1:1");
    // 0.41:1 is stored as 0 and 1:1 as 1.
    m.pixelRatio = ratio == "1:1" ? 1 : 0;
    std::string size = required(v, "size", path);
    auto x = size.find('x');
    if (x == std::string::npos)
        fail(path, "size must be WIDTHxHEIGHT");
    m.width = number(path, size.substr(0, x));
    m.height = number(path, size.substr(x + 1));
    m.minSpacing = number(path, required(v, "spacing", path));
    auto window = words(required(v, "download", path));
    if (window.size() != 2)
        fail(path, "download needs a start and an end address");
    // Download addresses are hexadecimal, unlike the other numbers of the file.
    m.downloadStart = number(path, window[0], 16);
    m.downloadEnd = number(path, window[1], 16);
    for (std::string key : words(required(v, "keys", path))) {
        ScreenKey k;
        // A trailing '*' marks a system key and is removed from the name; a key written as "*"
        // alone keeps its star and is an ordinary key.
        k.systemKey = key.size() > 1 && key.back() == '*';
        if (k.systemKey)
            key.pop_back();
        k.name = toGbk(path, key);
        auto style =
            std::find_if(keyStyles.begin(), keyStyles.end(), [&](const SourceStyle &s) { return s.id == key; });
        if (style == keyStyles.end())
            fail(path, "no function-key style for key " + key);
        k.style = static_cast<int>(style - keyStyles.begin());
        m.keys.push_back(k);
    }
    if (Validation ok = checkScreenModelLimits(m); !ok)
        fail(path, ok.message());
    if (Validation ok = validateScreenModel(m); !ok)
        fail(path, ok.message());
    return m;
}

// --- comm devices ------------------------------------------------------------
//
//   name: ZUNTE
//   type: integrated | serial
//   byte <name> <rw|ro> <multi|single> <bytes> <dec|oct> <start> <end> <encoding hex> <lower> <upper>
//   bit  <name> <rw|ro> <dec|oct> <start> <end> <encoding hex>
//   convention:
//   <free text to the end of the file>
// Addresses are decimal, as the device dialog shows them.

CommDevice readCommDevice(const std::string &path) {
    // Lines are handled in order: key lines and variable lines first, then after "convention:"
    // every remaining line is kept raw, blank and '#' lines included.
    CommDevice d;
    bool inConvention = false;
    std::vector<std::string> convention;
    bool typed = false;
    for (const std::string &raw : lines(path)) {
        if (inConvention) {
            convention.push_back(raw);
            continue;
        }
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        // The line is not blank here, so w has at least one word.
        auto w = words(line);
        if (line.rfind("name:", 0) == 0) {
            d.name = toGbk(path, trim(line.substr(5)));
        } else if (line.rfind("type:", 0) == 0) {
            std::string type = trim(line.substr(5));
            if (type != "integrated" && type != "serial")
                fail(path, "type must be integrated or serial");
            d.integrated = type == "integrated";
            typed = true;
        } else if (line.rfind("convention:", 0) == 0) {
            inConvention = true;
        } else if (w[0] == "byte" || w[0] == "bit") {
            DeviceVariable v;
            v.isByte = w[0] == "byte";
            if (w.size() != (v.isByte ? 11u : 7u))
                fail(path, "wrong number of fields in: " + line);
            std::size_t i = 1;
            v.name = toGbk(path, w[i++]);
            std::string rw = w[i++];
            if (rw != "rw" && rw != "ro")
                fail(path, "expected rw or ro in: " + line);
            v.readOnly = rw == "ro";
            if (v.isByte) {
                std::string multi = w[i++];
                if (multi != "multi" && multi != "single")
                    fail(path, "expected multi or single in: " + line);
                v.multiSelect = multi == "multi";
                v.unitBytes = number(path, w[i++]);
            }
            std::string radix = w[i++];
            if (radix != "dec" && radix != "oct")
                fail(path, "expected dec or oct in: " + line);
            // oct becomes radix 8 and dec radix 10; start and end are still parsed as decimal
            // text.
            v.radix = radix == "oct" ? 8 : 10;
            v.start = number(path, w[i++]);
            v.end = number(path, w[i++]);
            v.encoding = number(path, w[i++], 16);
            if (v.isByte) {
                v.lower = number(path, w[i++]);
                v.upper = number(path, w[i++]);
            }
            // Each variable is checked on its own before the device as a whole.
            if (Validation ok = validateDeviceVariable(v); !ok)
                fail(path, "variable " + w[1] + ": " + ok.message());
            d.variables.push_back(v);
        } else {
            fail(path, "unexpected line: " + line);
        }
    }
    // The type line is required; the name is left to the device checks.
    if (!typed)
        fail(path, "missing type");
    // Trailing blank lines of the convention are dropped and the rest joined with CRLF, so lines
    // a, b and c become "a\r\nb\r\nc", with no line end after the last.
    while (!convention.empty() && trim(convention.back()).empty())
        convention.pop_back();
    std::string text;
    for (std::size_t i = 0; i < convention.size(); ++i)
        text += (i ? "\r\n" : "") + convention[i];
    d.convention = toGbk(path, text);
    if (Validation ok = checkCommDeviceLimits(d); !ok)
        fail(path, ok.message());
    if (Validation ok = validateCommDevice(d); !ok)
        fail(path, ok.message());
    return d;
}

// --- system library ----------------------------------------------------------
//
//   item <version> | <name>
//   set <number> <width>x<height> font <code> ascii         (characters 0x20..0x7e)
//   set <number> <width>x<height> font <code> chars <text>  (every character of text)

SystemLibrary readSystemLibrarySource(const std::string &path) {
    // An item line opens a new item, and each set line adds a glyph set to the most recent item,
    // so a set before any item is refused.
    SystemLibrary library;
    for (const std::string &raw : lines(path)) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        auto w = words(line);
        if (w[0] == "item") {
            auto bar = line.find('|');
            if (bar == std::string::npos || w.size() < 2)
                fail(path, "expected: item <version> | <name>");
            SystemLibraryItem item;
            item.version = number(path, w[1]);
            // The name is everything after the '|', inner spaces kept; the version is the word
            // after item, so "item 3 | Basic" gives version 3.
            item.name = toGbk(path, trim(line.substr(bar + 1)));
            library.items.push_back(item);
        } else if (w[0] == "set") {
            if (library.items.empty() || w.size() < 6 || w[3] != "font")
                fail(path, "expected: set <number> <w>x<h> font <code> ascii|chars <text>");
            SystemGlyphSet set;
            set.number = number(path, w[1]);
            auto x = w[2].find('x');
            if (x == std::string::npos)
                fail(path, "size must be WIDTHxHEIGHT");
            set.width = number(path, w[2].substr(0, x));
            set.height = number(path, w[2].substr(x + 1));
            auto code = static_cast<std::uint8_t>(number(path, w[4]));
            // ascii gives the 95 characters 0x20 to 0x7e, one glyph each.
            if (w[5] == "ascii") {
                for (int c = 0x20; c <= 0x7e; ++c)
                    set.glyphs.push_back({code, std::string(1, static_cast<char>(c))});
            } else if (w[5] == "chars" && w.size() == 7) {
                std::string chars = toGbk(path, w[6]);
                for (std::size_t i = 0; i < chars.size();) {
                    // Splits the GBK text into characters: a lead byte starts a two-byte
                    // character, and any other byte is one character by itself.
                    std::size_t len = isGbkLeadByte(static_cast<unsigned char>(chars[i])) ? 2 : 1;
                    set.glyphs.push_back({code, chars.substr(i, len)});
                    i += len;
                }
            } else {
                fail(path, "expected ascii or chars <text>");
            }
            library.items.back().sets.push_back(set);
        } else {
            fail(path, "unexpected line: " + line);
        }
    }
    return library;
}

// Turns a failed Status from a writer into a SourceError; its message is used as it stands, with
// no file position added.
void check(const Status &status) {
    if (!status)
        throw SourceError{status.message()};
}

// Order matters: styles are read and written first, because screen models need the function-key
// styles to find each key's style index. Each style source is styles/<library file name before its
// first dot>.txt, so lamp.lib comes from styles/lamp.txt.
void generate(const fs::path &source, const fs::path &out) {
    fs::create_directories(out);
    StyleIndex index;
    std::vector<SourceStyle> keyStyles;
    for (StyleKind kind : kStyleKinds) {
        std::string name = styleLibraryFileName(kind);
        auto styles = readStyles((source / "styles" / (name.substr(0, name.find('.')) + ".txt")).string());
        if (styles.size() > static_cast<std::size_t>(kMaxStylesPerKind))
            fail(name, "more than 999 styles");
        std::vector<std::string> records;
        for (const SourceStyle &s : styles) {
            records.push_back(s.record);
            index.of(kind).push_back(s.description);
        }
        // Each style library is written through writeFileAtomic, and the style index is written
        // only after every kind has been read.
        check(writeFileAtomic((out / name).string(), formatStyleLibrary(records)));
        if (kind == StyleKind::FunctionKey)
            keyStyles = styles;
    }
    check(writeStyleIndex(out.string(), index));

    // Screen models and devices come from every .txt file of their folders in name order, and that
    // order becomes the record order.
    std::vector<std::string> screens;
    for (const std::string &path : sourcesIn(source / "screens"))
        screens.push_back(formatScreenModel(readScreenModel(path, keyStyles)));
    std::vector<std::string> devices;
    for (const std::string &path : sourcesIn(source / "devices"))
        devices.push_back(formatCommDevice(readCommDevice(path)));
    // Each list needs from 1 to kMaxLibraryRecords records.
    if (screens.empty() || devices.empty() || screens.size() > kMaxLibraryRecords ||
        devices.size() > kMaxLibraryRecords)
        fail(source.string(), "need 1 to 100 screen models and comm devices");
    // Names are compared pairwise on the formatted records, so they compare as the stored GBK
    // names; the pointer test picks the name reader that fits the list being checked.
    for (const auto *list : {&screens, &devices})
        for (std::size_t i = 0; i < list->size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if ((list == &screens ? screenModelName((*list)[i]) == screenModelName((*list)[j])
                                      : commDeviceName((*list)[i]) == commDeviceName((*list)[j])))
                    fail(source.string(), "two records with the same name");
    check(writeRecordList((out / "screen.lib").string(), screens));
    check(writeRecordList((out / "device.lib").string(), devices));
    // The system library is read from syslib/items.txt alone.
    check(writeSystemLibrary((out / kSystemLibraryFileName).string(),
                             readSystemLibrarySource((source / "syslib" / "items.txt").string())));
}

} // namespace

int main(int argc, char **argv) {
    // Exit status is 2 for wrong usage, 1 for a refused source or a filesystem error, and 0 when
    // every library was written.
    if (argc != 3) {
        std::cerr << "usage: grix-datagen <source dir> <output dir>\n";
        return 2;
    }
    try {
        generate(argv[1], argv[2]);
    } catch (const SourceError &e) {
        std::cerr << "grix-datagen: " << e.text << "\n";
        return 1;
    } catch (const fs::filesystem_error &e) {
        std::cerr << "grix-datagen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
