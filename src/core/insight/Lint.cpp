/*
 * Checks a project against a fixed catalogue of rules and returns findings, each carrying a code,
 * that rule's severity, a picture, an organ and a message. A Linter first checks the settings and
 * the alarm text. It then takes each picture in turn: navigation, the organ checks, overlaps,
 * value entry, and finally the font legibility findings, all appended to one vector. pictureFirst_
 * marks where the current picture's findings begin, so the sorts that restore slot order touch
 * only that picture. Every code passed to add must be listed in lintRules.
 */
#include "core/insight/Lint.h"

#include "core/compiler/PanelLegibility.h"
#include "core/insight/Navigation.h"
#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/model/BitmapList.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/model/PropertyEdits.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"
#include "core/text/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace grix {

namespace {

const std::map<std::string, LintRule> &rulesByCode() {
    // Built once, on first use, from lintRules; add looks codes up here with at, which throws
    // std::out_of_range for a code not in the catalogue.
    static const std::map<std::string, LintRule> byCode = [] {
        std::map<std::string, LintRule> m;
        for (const LintRule &r : lintRules())
            m.emplace(r.code, r);
        return m;
    }();
    return byCode;
}

// Every conversion must be %lld because all three values are passed as long long. Values the
// format does not use are ignored, and text longer than 255 bytes is cut off.
std::string format(const char *fmt, long long a, long long b = 0, long long c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

class Linter {
public:
    Linter(const CProject &p, const StyleData *s) : project(p), styles(s) {}

    void run() {
        // Settings findings come first and carry picture 0. The alarm-text L024 findings follow,
        // also on picture 0, before any picture's own findings.
        checkSettings();
        CFontRasterizer fonts;
        const auto crowded = crowdedPoints(project, fonts);
        const auto lacking = lackingCharacters(project, fonts);
        for (const LackingCharacter &c : lacking)
            for (const TextPlace &place : c.places)
                if (place.alarm > 0)
                    add("L024", 0, 0, lackingText(c, place));
        // Holds n + 1 entries indexed by picture number; index 0 is unused.
        const std::vector<int> navigation = navigationFindings();
        for (int pic = 1; pic <= pictureCountSafe(project); ++pic) {
            // Set before anything is added for this picture, so the sorts in checkOverlaps and
            // legibility reorder only this picture's findings.
            pictureFirst_ = findings.size();
            if (navigation[static_cast<std::size_t>(pic)] == 1)
                add("L006", pic, 0,
                    format("从初始画面 %lld 出发,没有按键或 ∧/∨ 通向这个画面", initialPictureOf(project)));
            else if (navigation[static_cast<std::size_t>(pic)] == 2)
                add("L007", pic, 0, format("这个画面没有按键或 ∧/∨ 回到初始画面 %lld", initialPictureOf(project)));
            checkPicture(pic);
            legibility(pic, crowded, lacking);
        }
    }

    // The panel's reading of decimals and characters, among the picture's
    // other findings in slot order.
    void legibility(int pic, const std::vector<CrowdedPoint> &crowded, const std::vector<LackingCharacter> &lacking) {
        // The rasteriser's findings are appended after the overlap sort, so they are sorted in
        // again by organ. The picture is the same throughout, and stable_sort keeps each organ's
        // findings in the order they were added.
        const std::size_t before = findings.size();
        for (const CrowdedPoint &c : crowded)
            if (c.picture == pic)
                add("L044", pic, c.organ,
                    c.smallestWidth
                        ? format("%lld×%lld 点的数字和小数点无法分开,最小可用 %lld", c.width, c.height,
                                 c.smallestWidth) +
                              "×" + std::to_string(c.smallestHeight)
                        : format("%lld×%lld 点的数字和小数点无法分开,本字体没有可用的字号", c.width, c.height));
        for (const LackingCharacter &c : lacking)
            for (const TextPlace &place : c.places)
                if (place.picture == pic)
                    add("L024", pic, place.organ, lackingText(c, place));
        if (findings.size() > before)
            std::stable_sort(findings.begin() + static_cast<std::ptrdiff_t>(pictureFirst_), findings.end(),
                             [](const Finding &a, const Finding &b) { return a.organ < b.organ; });
    }

    static std::string lackingText(const LackingCharacter &c, const TextPlace &place) {
        return describeCharacter(c.gbk) + "在面板字体和后备字体中都没有字形,面板上显示空白" +
               (place.alarm > 0 ? "(" + place.name() + ")" : "");
    }

    std::vector<Finding> findings;

private:
    const CProject &project;
    const StyleData *styles;
    std::size_t pictureFirst_ = 0; // the current picture's first finding

    void add(const char *code, int picture, int organ, std::string message) {
        // Severity always comes from the catalogue entry for the code, never from the caller.
        findings.push_back({code, rulesByCode().at(code).severity, picture, organ, std::move(message)});
    }

    int pictures() const { return pictureCountSafe(project); }
    bool isPicture(int n) const { return n >= 1 && n <= pictures(); }

    void checkSettings() {
        if (!project.projectSettings.empty()) {
            const ProjectSettings s = parseProjectSettings(project.projectSettings);
            // A picture number is valid only in 1..pictures(). A project with no pictures
            // therefore fails this check for any initial picture.
            if (!isPicture(s.initialPicture))
                add("L002", 0, 0, format("初始画面号 %lld 不在工程的画面 1~%lld 之内", s.initialPicture, pictures()));
            // Delay 0 ("无") switches the saver off: its picture is never shown.
            if (s.saverDelay != 0 && s.saverMode == 0 && !isPicture(s.saverPicture))
                add("L003", 0, 0, format("屏保画面号 %lld 不在工程的画面 1~%lld 之内", s.saverPicture, pictures()));
        }
        const std::vector<AddressUse> registers = settingsAddressUses(project);
        // Compares the first settings use, when it names the passphrase register, with the second
        // use: the same variable at the same address is reported.
        if (registers.size() >= 2 && registers[0].what == "口令控制寄存器" && registers[0].variable >= 0 &&
            registers[0].variable == registers[1].variable && registers[0].address == registers[1].address)
            // The panel writes the shown picture into its register, and a
            // non-zero passphrase register replaces the passphrase.
            add("L063", 0, 0,
                "口令控制寄存器与画面控制寄存器是同一个地址 " + useAddressName(project, registers[0]) +
                    ",面板写入的画面号会成为口令");
        // The panel writes the shown picture's number into the picture
        // register: an organ that reads that address shows it. (A key that
        // writes a picture number there is the register's own use.)
        for (const AddressUse &reg : registers)
            if (reg.what == "画面控制寄存器" && reg.variable >= 0)
                for (const AddressUse &use : projectAddressUses(project))
                    if (use.picture >= 1 && use.access != Access::Write && use.variable == reg.variable &&
                        reg.address >= use.address && reg.address < use.address + use.units)
                        add("L064", use.picture, use.organ,
                            "画面控制寄存器 " + useAddressName(project, reg) + " 也是画面 " +
                                std::to_string(use.picture) + " 的" + use.what + "的地址,面板会把画面号写入它");
        for (const AddressUse &use : registers) {
            // rfind(..., 0) == 0 is a prefix test: alarm-list uses give L060, uses whose name
            // starts with 配方 give L061, and all other registers give L062.
            const char *code = use.what == "报警列表" ? "L060" : use.what.rfind("配方", 0) == 0 ? "L061" : "L062";
            if (use.variable < 0) {
                add(code, 0, 0, use.what + format("所选的第 %lld 个资源在通讯设备中已不存在", use.ordinal + 1));
                continue;
            }
            const Variable &v = project.variables[static_cast<std::size_t>(use.variable)];
            // Computed in long long so that address + units - 1 cannot overflow int near the top
            // of the range.
            const long long last = static_cast<long long>(use.address) + use.units - 1;
            if (use.address < v.start || last > v.end)
                add(code, 0, 0,
                    use.what + " " + useAddressName(project, use) +
                        (use.units > 1 ? format(" 起的 %lld 个单元", use.units) : std::string()) + " 超出变量 " +
                        displayText(v.name) + " 的地址范围 " + addressName(v, v.start) + "~" + addressName(v, v.end));
        }
    }

    void checkPicture(int pic) {
        // Slot 0 of a picture is its header record, and organs occupy slots 1..n.
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(pic - 1)];
        const std::string &header = slots[0];
        for (OrganField f : {header::upPicture, header::downPicture}) {
            const int target = getField(header, f);
            if (!isPicture(target))
                add("L005", pic, 0,
                    format(f.pos == 0 ? "画面的上翻目标 %lld 不在工程的画面 1~%lld 之内"
                                      : "画面的下翻目标 %lld 不在工程的画面 1~%lld 之内",
                           target, pictures()));
        }
        const BitmapList bitmaps = pictureBitmapSizes(project, pic, styles);
        const int n = pictureOrganCountSafe(project, pic);
        // Filled across this picture's keys only, so the same key bound on two different pictures
        // is not reported.
        std::map<int, int> keyOwner; // key index -> first slot binding it
        for (int k = 1; k <= n; ++k) {
            const std::string &rec = slots[static_cast<std::size_t>(k)];
            checkAddresses(pic, k, rec);
            checkScreen(pic, k, rec, bitmaps);
            switch (static_cast<OrganType>(organType(rec))) {
            case OrganType::StaticInfo:
                if (staticText(rec).empty())
                    add("L050", pic, k, "静态信息的文字为空");
                break;
            case OrganType::DynamicInfo: {
                bool any = false;
                // Reports only when all kStateCount state texts are empty; a single non-empty
                // state is enough.
                for (int s = 0; s < dynamicInfo::kStateCount; ++s)
                    any = any || !stateText(rec, s).empty();
                if (!any)
                    add("L051", pic, k, "动态信息的 8 个状态文字全部为空");
                break;
            }
            case OrganType::DataDisplay:
                checkDigits(pic, k, rec);
                checkLimits(pic, k, rec);
                break;
            case OrganType::FunctionKey:
                checkKey(pic, k, rec, keyOwner);
                break;
            case OrganType::BarGraph:
            case OrganType::TrendGraph:
                if (getField(rec, graph::fullScale) == getField(rec, graph::zeroScale))
                    add("L041", pic, k,
                        organTypeName(organType(rec)) +
                            format("的满刻度值与零刻度值相同 (%lld)", getField(rec, graph::fullScale)));
                break;
            default:
                break;
            }
        }
        checkOverlaps(pic, bitmaps);
        checkEntry(pic);
    }

    // For every picture: 0 fine, 1 cannot be reached from the initial picture,
    // 2 reached but no way leads back to it. Nothing when the initial picture
    // is not a picture (L002 says so).
    std::vector<int> navigationFindings() const {
        const int n = pictures();
        std::vector<int> state(static_cast<std::size_t>(n) + 1, 0);
        const int initial = initialPictureOf(project);
        if (!isPicture(initial))
            return state;
        // Each link's ends are used directly as indexes, so every from and to must lie in 0..n.
        std::vector<std::vector<int>> forward(static_cast<std::size_t>(n) + 1), backward(forward);
        for (const PictureLink &l : pictureLinks(project)) {
            forward[static_cast<std::size_t>(l.from)].push_back(l.to);
            backward[static_cast<std::size_t>(l.to)].push_back(l.from);
        }
        // An iterative depth-first walk with an explicit stack. A picture may be pushed several
        // times, but it is expanded only the first time it is popped.
        auto walk = [n](const std::vector<std::vector<int>> &edges, std::vector<int> from) {
            std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
            while (!from.empty()) {
                const int p = from.back();
                from.pop_back();
                if (seen[static_cast<std::size_t>(p)])
                    continue;
                seen[static_cast<std::size_t>(p)] = true;
                for (int q : edges[static_cast<std::size_t>(p)])
                    from.push_back(q);
            }
            return seen;
        };
        std::vector<int> entries = {initial};
        if (!project.projectSettings.empty()) {
            const ProjectSettings s = parseProjectSettings(project.projectSettings);
            // With the saver showing a picture, that picture is a second way in, so whatever it
            // leads to also counts as reached.
            if (s.saverDelay != 0 && s.saverMode == 0 && isPicture(s.saverPicture))
                entries.push_back(s.saverPicture);
        }
        const std::vector<bool> reached = walk(forward, entries);
        // Walking the reversed links from the initial picture finds every picture that has some
        // path back home.
        const std::vector<bool> leadsHome = walk(backward, {initial});
        // Unreached takes precedence over dead end. With initial 1 and links 1→2 and 2→3 only,
        // pictures 2 and 3 are 2 (dead ends), and a picture 4 that no link enters is 1.
        for (int p = 1; p <= n; ++p)
            state[static_cast<std::size_t>(p)] = !reached[static_cast<std::size_t>(p)]     ? 1
                                                 : !leadsHome[static_cast<std::size_t>(p)] ? 2
                                                                                           : 0;
        return state;
    }

    // Entering a value starts on SET, or on the first free of ENT, ← and →
    // when function keys take SET; a model without any of them is left alone.
    void checkEntry(int pic) {
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(pic - 1)];
        int firstSettable = 0;
        // Only the first type-2 record whose settable field is 1 is needed: the finding is
        // attached to that organ, and the loop stops once one is found.
        for (int k = 1; k <= pictureOrganCountSafe(project, pic) && firstSettable == 0; ++k)
            if (organType(slots[static_cast<std::size_t>(k)]) == 2 &&
                getField(slots[static_cast<std::size_t>(k)], dataDisplay::settable) == 1)
                firstSettable = k;
        if (firstSettable == 0)
            return;
        const std::set<int> taken = keysTakenOnPicture(project, pic);
        bool present = false;
        // Each key is looked up on this screen model. The check returns as soon as one existing
        // key is not taken by a function key, so it reports only when every key the model has is
        // taken.
        for (const char *name : {"SET", "ENT", "←", "→"}) {
            const int key = screenKeyIndex(project.screen, name);
            if (key < 0)
                continue;
            present = true;
            if (!taken.count(key))
                return;
        }
        if (present)
            add("L032", pic, firstSettable, "画面的可设定数据显示无法输入: SET、ENT、←、→ 都被功能按键占用");
    }

    void checkKey(int pic, int k, const std::string &rec, std::map<int, int> &keyOwner) {
        const int key = getField(rec, functionKey::keyIndex);
        // An out-of-range key is not entered in keyOwner, so keyName is never indexed with it.
        if (key >= project.screen.keyCount)
            add("L031", pic, k,
                format("功能按键的按键序号 %lld 超出显示器型号的按键数 %lld", key, project.screen.keyCount));
        else if (auto [it, fresh] = keyOwner.emplace(key, k); !fresh)
            add("L030", pic, k,
                "功能按键与元件 " + std::to_string(it->second) + " 绑定了同一个按键 \"" +
                    displayText(project.screen.keyName[static_cast<std::size_t>(key)]) + "\"");
        // Reads the raw character rather than the parsed value, so a damaged byte is reported as
        // it stands. A record too short to hold the field reads as a space.
        const char functionChar = rec.size() > functionKey::keyFunction.pos ? rec[functionKey::keyFunction.pos] : ' ';
        if (functionChar < '0' || functionChar > '3')
            add("L034", pic, k, "功能按键的功能字段 \"" + std::string(1, functionChar) + "\" 已损坏(应为 0~3)");
        const int function = getField(rec, functionKey::keyFunction);
        const char kindChar = rec.size() > functionKey::jumpKind.pos ? rec[functionKey::jumpKind.pos] : ' ';
        // The jump-kind byte is checked only when the function is a jump (2).
        if (function == 2 && kindChar != '0' && kindChar != '1')
            add("L034", pic, k, "功能按键的跳转类型字段 \"" + std::string(1, kindChar) + "\" 已损坏(应为 0 或 1)");
        if (getField(rec, functionKey::encrypted) == 1 &&
            (project.projectSettings.empty() ||
             parseProjectSettings(project.projectSettings).panelPassphrase == kNoPassphrase))
            add("L033", pic, k, "功能按键设为加密,但工程设置没有设定口令");
        if (function == 3)
            checkRationKey(pic, k, rec);
        if (function == 2 && getField(rec, functionKey::jumpKind) == 1)
            add("L036", pic, k,
                "功能按键跳转到报警画面:" + displayText(project.deviceName) + "不支持此功能,编译不接受");
        if (function == 2 && getField(rec, functionKey::jumpKind) == 0) {
            const int target = getField(rec, functionKey::jumpPicture);
            if (!isPicture(target))
                add("L001", pic, k, format("功能按键跳转到画面 %lld,工程只有 %lld 个画面", target, pictures()));
        }
        if (function == 1) {
            // A key that writes the picture-control register selects a picture.
            const std::vector<AddressUse> mine = organAddressUses(project, pic, k, rec);
            // Compares only the key's first address use with each picture-control register of the
            // settings; a match means the key's set value is a picture number and must be a
            // picture.
            for (const AddressUse &reg : settingsAddressUses(project))
                if (reg.what == "画面控制寄存器" && !mine.empty() && reg.variable >= 0 &&
                    mine[0].variable == reg.variable && mine[0].address == reg.address) {
                    const int value = getField(rec, functionKey::setValue);
                    if (!isPicture(value))
                        add("L004", pic, k,
                            format("功能按键向画面控制寄存器写入 %lld,不在工程的画面 1~%lld 之内", value, pictures()));
                }
        }
    }

    void checkRationKey(int pic, int k, const std::string &rec) {
        // Without a ration length the ration block has no extent, so the read-only check below is
        // skipped.
        if (project.rationSettings.empty() || parseRationSettings(project.rationSettings).rationLength == 0) {
            add("L035", pic, k,
                project.rationSettings.empty() ? "配方处理按键,但工程没有配方设置" : "配方处理按键,但配方长度为 0");
            return;
        }
        for (const AddressUse &use : organAddressUses(project, pic, k, rec))
            if (use.access == Access::Write && use.variable >= 0 &&
                project.variables[static_cast<std::size_t>(use.variable)].readOnly != 0)
                add("L015", pic, k,
                    "配方上传写入只读变量 " +
                        displayText(project.variables[static_cast<std::size_t>(use.variable)].name) + " 的 " +
                        useAddressName(project, use) + " 起的配方块");
    }

    void checkAddresses(int pic, int k, const std::string &rec) {
        for (const AddressUse &use : organAddressUses(project, pic, k, rec)) {
            if (use.ration)
                continue; // the ration's blocks: L061 and L015
            if (use.variable < 0) {
                add("L010", pic, k, format("变量序号 %lld 在通讯设备中没有对应的变量", use.ordinal));
                continue;
            }
            const Variable &v = project.variables[static_cast<std::size_t>(use.variable)];
            const std::string name = useAddressName(project, use);
            // Only radix 8 and 10 are accepted here. A radix or address that fails ends this use's
            // checks, because the range check would be meaningless.
            if (!use.addressWellFormed || (v.radix != 8 && v.radix != 10)) {
                add("L012", pic, k, "地址字段无法按变量 " + displayText(v.name) + " 的进制表示");
                continue;
            }
            const long long last = static_cast<long long>(use.address) + use.units - 1;
            if (use.address < v.start || last > v.end)
                add("L011", pic, k,
                    "地址 " + name + (use.units > 1 ? "(2 个单元)" : "") + " 超出变量 " + displayText(v.name) +
                        " 的范围 " + addressName(v, v.start) + "~" + addressName(v, v.end));
            if (use.units > 1 && !v.multiSelect)
                add("L013", pic, k, "变量 " + displayText(v.name) + " 不允许多选,元件却占用 2 个单元");
            // Read-write uses count as writes here, as well as pure writes.
            if (use.access != Access::Read && v.readOnly != 0)
                add("L014", pic, k, "元件写入只读变量的地址 " + name);
        }
    }

    // A HEX display of one unit shows at most four digits, whatever its
    // record says; the compile measures it so, and so does lint.
    static std::string asShown(const std::string &rec) {
        if (organType(rec) != OrganType::DataDisplay || getField(rec, dataDisplay::displayMode) != 1 ||
            getField(rec, dataDisplay::unitCount) != 1 || getField(rec, dataDisplay::digits) <= 4)
            return rec;
        std::string shown = rec;
        // Works on a copy, so the stored record is never changed; checkScreen and checkOverlaps
        // both measure this shown form.
        setField(shown, dataDisplay::digits, 4);
        return shown;
    }

    void checkScreen(int pic, int k, const std::string &stored, const BitmapList &bitmaps) {
        // A negative organ type marks a slot that is not an organ, and it is skipped.
        if (organType(stored) < 0)
            return;
        const std::string rec = asShown(stored);
        const OrganRect r = organRect(rec, project.screen, bitmaps);
        if (r.right > project.screen.canvasWidth || r.bottom > project.screen.canvasHeight) {
            // The corner in dots from the organ's own dots: pixels truncated
            // at 2.25 a dot would lose one.
            const float s = project.screen.scale > 0 ? project.screen.scale : 1.0f;
            const OrganExtent e = organExtent(rec, project.screen, bitmaps);
            // Rounds rather than truncates: at scale 2.25, 27 pixels give 12 dots.
            auto dots = [s](float pixels) { return std::llround(pixels / s); };
            add("L020", pic, k,
                organTypeName(organType(rec)) +
                    format("伸出屏幕: 右下角 (%lld,%lld) 点,屏幕为 %lld", getField(rec, organ::x) + dots(e.width),
                           getField(rec, organ::y) + dots(e.height),
                           dots(static_cast<float>(project.screen.canvasWidth))) +
                    format("×%lld 点", dots(static_cast<float>(project.screen.canvasHeight))));
        }
    }

    void checkOverlaps(int pic, const BitmapList &bitmaps) {
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(pic - 1)];
        auto meets = [](const OrganRect &r, const OrganRect &o) {
            // Half-open rectangles: two organs whose edges only touch (r.right == o.left) do not
            // meet.
            return r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
        };
        std::vector<std::pair<int, OrganRect>> texts, drawn;
        for (int k = 1; k <= pictureOrganCountSafe(project, pic); ++k) {
            const std::string &rec = slots[static_cast<std::size_t>(k)];
            const int t = organType(rec);
            if (t < 0 || (t == OrganType::FunctionKey && getField(rec, functionKey::hidden) == 1))
                continue; // a hidden key is not drawn
            const OrganRect r = organRect(asShown(rec), project.screen, bitmaps);
            (t <= OrganType::DataDisplay ? texts : drawn).emplace_back(k, r);
        }
        // Each text organ is compared only with earlier slots and reports just the first one it
        // meets, so each overlapping pair is reported once, on its later organ.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (meets(texts[i].second, texts[j].second)) {
                    add("L021", pic, texts[i].first, "文字元件与元件 " + std::to_string(texts[j].first) + " 重叠");
                    break;
                }
        // A drawn organ reports only the first text organ it meets. "above" or "below" follows
        // slot order, a later slot being drawn on top.
        for (const auto &[k, r] : drawn)
            for (const auto &[text, o] : texts)
                if (meets(r, o)) {
                    add("L022", pic, k,
                        organTypeName(organType(slots[static_cast<std::size_t>(k)])) + "与文字元件 " +
                            std::to_string(text) + " 重叠,画在文字" + (k > text ? "之上" : "之下"));
                    break;
                }
        // The overlap findings come last: put this picture's findings back in
        // slot order.
        std::stable_sort(findings.begin() + static_cast<std::ptrdiff_t>(pictureFirst_), findings.end(),
                         [](const Finding &a, const Finding &b) {
                             return std::tie(a.picture, a.organ) < std::tie(b.picture, b.organ);
                         });
    }

    // Input limits bound what is entered, so only on a settable display.
    static bool inputLimitsChecked(const std::string &rec) {
        // The limits are in force only when both the settable and limit-check fields are 1.
        return getField(rec, dataDisplay::settable) == 1 && getField(rec, dataDisplay::limitCheck) == 1;
    }

    void checkLimits(int pic, int k, const std::string &rec) {
        const bool engineering = getField(rec, dataDisplay::dataKind) == 1;
        // Equal engineering limits are reported whether or not input limits are checked, because
        // scaling divides by their difference.
        if (engineering && getField(rec, dataDisplay::engUpper) == getField(rec, dataDisplay::engLower))
            add("L043", pic, k,
                format("工程量上限与下限相同 (%lld),换算时除以零", getField(rec, dataDisplay::engUpper)));
        // Engineering data scales through the input limits even unchecked.
        if (!engineering && !inputLimitsChecked(rec))
            return;
        const long long upper = getField(rec, dataDisplay::inputUpper);
        const long long lower = getField(rec, dataDisplay::inputLower);
        // Reversed limits end the check; the range comparison below would add a second finding
        // about the same limits.
        if (lower > upper) {
            add("L042", pic, k, format("输入下限 %lld 大于输入上限 %lld", lower, upper));
            return;
        }
        const std::vector<AddressUse> uses = organAddressUses(project, pic, k, rec);
        // The range comes from the variable of the display's first address use. With no use, or an
        // unknown variable, there is nothing to compare against.
        if (uses.empty() || uses[0].variable < 0)
            return;
        const Variable &v = project.variables[static_cast<std::size_t>(uses[0].variable)];
        // A sign is shown only in decimal mode, so a HEX display is measured against the unsigned
        // range.
        const bool shownSigned =
            getField(rec, dataDisplay::isSigned) == 1 && getField(rec, dataDisplay::displayMode) == 0;
        const ValueRange range = limitRange(v, shownSigned, getField(rec, dataDisplay::unitCount));
        if (lower < range.min || upper > range.max)
            add("L042", pic, k,
                format("输入上下限 %lld~%lld 超出变量的取值范围 ", lower, upper) +
                    format("%lld~%lld", static_cast<long long>(range.min), static_cast<long long>(range.max)));
    }

    void checkDigits(int pic, int k, const std::string &rec) {
        const bool engineering = getField(rec, dataDisplay::dataKind) == 1;
        if (!engineering && !inputLimitsChecked(rec))
            return; // no limits in force
        // Engineering data is checked against the engineering limits, and other data against the
        // input limits.
        const long long upper = getField(rec, engineering ? dataDisplay::engUpper : dataDisplay::inputUpper);
        const long long lower = getField(rec, engineering ? dataDisplay::engLower : dataDisplay::inputLower);
        int digits = getField(rec, dataDisplay::digits);
        const bool hex = getField(rec, dataDisplay::displayMode) == 1;
        if (hex && getField(rec, dataDisplay::unitCount) == 1)
            digits = std::min(digits, 4);
        long long largest = 1;
        // Capped at 15 digits so the power stays inside long long: 16^15 is about 1.15e18. Four
        // decimal digits give a largest value of 9999, and four HEX digits give 65535.
        for (int i = 0; i < std::min(digits, 15); ++i)
            largest *= hex ? 16 : 10;
        largest -= 1;
        const bool negativeShown = !hex && getField(rec, dataDisplay::isSigned) == 1;
        // A negative limit fits only when a sign is shown and its magnitude fits in the digits:
        // decimal 3 digits signed shows -999 but not -1000.
        auto shows = [&](long long v) { return v < 0 ? negativeShown && -v <= largest : v <= largest; };
        if (!shows(upper) || !shows(lower))
            add("L040", pic, k,
                format(engineering ? "数据显示的 %lld 位无法显示工程量上下限 %lld~%lld"
                                   : "数据显示的 %lld 位无法显示输入上下限 %lld~%lld",
                       digits, lower, upper));
    }
};

} // namespace

const std::vector<LintRule> &lintRules() {
    static const std::vector<LintRule> rules = {
        {"L001", Severity::Error, "功能按键跳转到不存在的画面"},
        {"L002", Severity::Error, "初始画面号不在工程的画面之内"},
        {"L003", Severity::Error, "屏保画面号不在工程的画面之内(屏保方式为显示画面时)"},
        {"L004", Severity::Error, "功能按键向画面控制寄存器写入的值不是工程的画面号"},
        {"L005", Severity::Warning, "画面的上翻或下翻目标不在工程的画面之内"},
        {"L006", Severity::Warning, "从初始画面出发无法到达的画面"},
        {"L007", Severity::Warning, "没有路径回到初始画面的画面(死胡同)"},
        {"L010", Severity::Error, "元件的变量序号在通讯设备中没有对应的变量"},
        {"L011", Severity::Error, "地址超出变量的地址范围"},
        {"L012", Severity::Error, "地址无法按变量的进制表示(地址字段损坏或变量进制无效)"},
        {"L013", Severity::Warning, "元件占用 2 个单元,但变量不允许多选"},
        {"L014", Severity::Error, "功能按键或可设定的数据显示写入只读变量"},
        {"L015", Severity::Error, "配方上传写入只读变量"},
        {"L020", Severity::Error, "元件伸出屏幕"},
        {"L021", Severity::Warning, "文字元件(静态信息、动态信息、数据显示)相互重叠"},
        {"L022", Severity::Warning, "指示灯、功能按键或图形与文字元件重叠"},
        {"L024", Severity::Error, "文字中有面板字体和后备字体都画不出的字符"},
        {"L030", Severity::Error, "同一画面中两个功能按键绑定同一个按键"},
        {"L031", Severity::Error, "功能按键的按键序号超出显示器型号的按键数"},
        {"L032", Severity::Error, "画面的可设定数据显示无法输入(SET、ENT、←、→ 都被功能按键占用)"},
        {"L033", Severity::Error, "加密的功能按键,但没有设定口令"},
        {"L034", Severity::Error, "功能按键的功能或跳转类型字段损坏"},
        {"L035", Severity::Error, "配方处理按键,但没有配方设置或配方长度为 0"},
        {"L036", Severity::Error, "功能按键跳转到报警画面(设备不支持,编译不接受)"},
        {"L040", Severity::Error, "数据显示的位数无法显示其上下限"},
        {"L041", Severity::Error, "柱状图或趋势图的满刻度值等于零刻度值"},
        {"L042", Severity::Error, "输入上下限颠倒或超出变量的取值范围"},
        {"L043", Severity::Error, "工程数据的工程量上下限相等(换算除以零)"},
        {"L044", Severity::Error, "数据显示有小数,但它的字号容不下分开的数字和小数点"},
        {"L050", Severity::Warning, "静态信息的文字为空"},
        {"L051", Severity::Warning, "动态信息的状态文字全部为空"},
        {"L060", Severity::Error, "报警设置的关联资源或地址在通讯设备中不存在"},
        {"L061", Severity::Error, "配方设置的资源或地址在通讯设备中不存在"},
        {"L062", Severity::Error, "工程设置的控制寄存器在通讯设备中不存在"},
        {"L063", Severity::Error, "口令控制寄存器与画面控制寄存器是同一个地址"},
        {"L064", Severity::Warning, "画面控制寄存器是某个元件的地址"},
    };
    return rules;
}

std::vector<Finding> lintProject(const CProject &project, const StyleData *styles) {
    Linter linter(project, styles);
    linter.run();
    // The findings are moved out of the linter, so no copy is made.
    return std::move(linter.findings);
}

std::string severityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

std::string formatFinding(const Finding &f) {
    // Picture 3, organ 5 gives "L021 warning 画面 3 元件 5: …". With both 0 the place reads 工程.
    std::string where;
    if (f.picture > 0)
        where = " 画面 " + std::to_string(f.picture);
    if (f.organ > 0)
        where += " 元件 " + std::to_string(f.organ);
    if (where.empty())
        where = " 工程";
    return f.code + " " + severityName(f.severity) + where + ": " + f.message;
}

std::string findingsToJson(const std::vector<Finding> &findings) {
    // ordered_json keeps each object's keys in insertion order, so every finding lists code,
    // severity, picture, organ and message in that order.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Finding &f : findings)
        out.push_back({{"code", f.code},
                       {"severity", severityName(f.severity)},
                       {"picture", f.picture},
                       {"organ", f.organ},
                       {"message", f.message}});
    return jsonText(out);
}

} // namespace grix
