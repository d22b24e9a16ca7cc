#include "core/insight/Lint.h"

#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/model/BitmapList.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

namespace grix {

namespace {

const std::map<std::string, LintRule> &rulesByCode() {
    static const std::map<std::string, LintRule> byCode = [] {
        std::map<std::string, LintRule> m;
        for (const LintRule &r : lintRules())
            m.emplace(r.code, r);
        return m;
    }();
    return byCode;
}

std::string format(const char *fmt, long long a, long long b = 0, long long c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

class Linter {
public:
    Linter(const CProject &p, const StyleData *s) : project(p), styles(s) {}

    void run() {
        checkSettings();
        for (int pic = 1; pic <= pictureCountSafe(project); ++pic)
            checkPicture(pic);
    }

    std::vector<Finding> findings;

private:
    const CProject &project;
    const StyleData *styles;

    void add(const char *code, int picture, int organ, std::string message) {
        findings.push_back({code, rulesByCode().at(code).severity, picture, organ, std::move(message)});
    }

    int pictures() const { return pictureCountSafe(project); }
    bool isPicture(int n) const { return n >= 1 && n <= pictures(); }

    void checkSettings() {
        if (!project.projectSettings.empty()) {
            const ProjectSettings s = parseProjectSettings(project.projectSettings);
            if (!isPicture(s.initialPicture))
                add("L002", 0, 0, format("初始画面号 %lld 不在工程的画面 1~%lld 之内", s.initialPicture, pictures()));
            if (s.saverMode == 0 && !isPicture(s.saverPicture))
                add("L003", 0, 0, format("屏保画面号 %lld 不在工程的画面 1~%lld 之内", s.saverPicture, pictures()));
        }
        for (const AddressUse &use : settingsAddressUses(project)) {
            const char *code = use.what == "报警列表" ? "L060" : use.what.rfind("配方", 0) == 0 ? "L061" : "L062";
            if (use.variable < 0) {
                add(code, 0, 0, use.what + format("所选的第 %lld 个资源在通讯设备中已不存在", use.ordinal + 1));
                continue;
            }
            const Variable &v = project.variables[static_cast<std::size_t>(use.variable)];
            const long long last = static_cast<long long>(use.address) + use.units - 1;
            if (use.address < v.start || last > v.end)
                add(code, 0, 0,
                    use.what + " " + useAddressName(project, use) +
                        (use.units > 1 ? format(" 起的 %lld 个单元", use.units) : std::string()) + " 超出变量 " +
                        displayText(v.name) + " 的地址范围 " + addressName(v, v.start) + "~" + addressName(v, v.end));
        }
    }

    void checkPicture(int pic) {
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
        std::map<int, int> keyOwner; // key index -> first slot binding it
        for (int k = 1; k <= n; ++k) {
            const std::string &rec = slots[static_cast<std::size_t>(k)];
            checkAddresses(pic, k, rec);
            checkScreen(pic, k, rec, bitmaps);
            switch (organType(rec)) {
            case 0:
                if (staticText(rec).empty())
                    add("L050", pic, k, "静态信息的文字为空");
                break;
            case 1: {
                bool any = false;
                for (int s = 0; s < dynamicInfo::kStateCount; ++s)
                    any = any || !stateText(rec, s).empty();
                if (!any)
                    add("L051", pic, k, "动态信息的 8 个状态文字全部为空");
                break;
            }
            case 2:
                checkDigits(pic, k, rec);
                break;
            case 3:
                checkKey(pic, k, rec, keyOwner);
                break;
            case 5:
            case 6:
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
    }

    void checkKey(int pic, int k, const std::string &rec, std::map<int, int> &keyOwner) {
        const int key = getField(rec, functionKey::keyIndex);
        if (key >= project.screen.keyCount)
            add("L031", pic, k,
                format("功能按键的按键序号 %lld 超出显示器型号的按键数 %lld", key, project.screen.keyCount));
        else if (auto [it, fresh] = keyOwner.emplace(key, k); !fresh)
            add("L030", pic, k,
                "功能按键与元件 " + std::to_string(it->second) + " 绑定了同一个按键 \"" +
                    displayText(project.screen.keyName[static_cast<std::size_t>(key)]) + "\"");
        const int function = getField(rec, functionKey::keyFunction);
        if (function == 2 && getField(rec, functionKey::jumpKind) == 0) {
            const int target = getField(rec, functionKey::jumpPicture);
            if (!isPicture(target))
                add("L001", pic, k, format("功能按键跳转到画面 %lld,工程只有 %lld 个画面", target, pictures()));
        }
        if (function == 1) {
            // A key that writes the picture-control register selects a picture.
            const std::vector<AddressUse> mine = organAddressUses(project, pic, k, rec);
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

    void checkAddresses(int pic, int k, const std::string &rec) {
        for (const AddressUse &use : organAddressUses(project, pic, k, rec)) {
            if (use.variable < 0) {
                add("L010", pic, k, format("变量序号 %lld 在通讯设备中没有对应的变量", use.ordinal));
                continue;
            }
            const Variable &v = project.variables[static_cast<std::size_t>(use.variable)];
            const std::string name = useAddressName(project, use);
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
            if (use.access != Access::Read && v.readOnly != 0)
                add("L014", pic, k, "元件写入只读变量的地址 " + name);
        }
    }

    void checkScreen(int pic, int k, const std::string &rec, const BitmapList &bitmaps) {
        if (organType(rec) < 0)
            return;
        const OrganRect r = organRect(rec, project.screen, bitmaps);
        if (r.right > project.screen.canvasWidth || r.bottom > project.screen.canvasHeight) {
            const float s = project.screen.scale > 0 ? project.screen.scale : 1.0f;
            add("L020", pic, k,
                organTypeName(organType(rec)) +
                    format("伸出屏幕: 右下角 (%lld,%lld) 点,屏幕为 %lld", static_cast<long long>(r.right / s),
                           static_cast<long long>(r.bottom / s),
                           static_cast<long long>(project.screen.canvasWidth / s)) +
                    format("×%lld 点", static_cast<long long>(project.screen.canvasHeight / s)));
        }
    }

    void checkOverlaps(int pic, const BitmapList &bitmaps) {
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(pic - 1)];
        std::vector<std::pair<int, OrganRect>> texts;
        for (int k = 1; k <= pictureOrganCountSafe(project, pic); ++k) {
            const std::string &rec = slots[static_cast<std::size_t>(k)];
            const int t = organType(rec);
            if (t != 0 && t != 1 && t != 2)
                continue;
            const OrganRect r = organRect(rec, project.screen, bitmaps);
            for (const auto &[other, o] : texts)
                if (r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom) {
                    add("L021", pic, k, "文字元件与元件 " + std::to_string(other) + " 重叠");
                    break;
                }
            texts.emplace_back(k, r);
        }
    }

    void checkDigits(int pic, int k, const std::string &rec) {
        const bool engineering = getField(rec, dataDisplay::dataKind) == 1;
        if (!engineering && getField(rec, dataDisplay::limitCheck) != 1)
            return; // no limits in force
        const long long upper = getField(rec, engineering ? dataDisplay::engUpper : dataDisplay::inputUpper);
        const long long lower = getField(rec, engineering ? dataDisplay::engLower : dataDisplay::inputLower);
        int digits = getField(rec, dataDisplay::digits);
        const bool hex = getField(rec, dataDisplay::displayMode) == 1;
        if (hex && getField(rec, dataDisplay::unitCount) == 1)
            digits = std::min(digits, 4);
        long long largest = 1;
        for (int i = 0; i < std::min(digits, 15); ++i)
            largest *= hex ? 16 : 10;
        largest -= 1;
        const bool negativeShown = !hex && getField(rec, dataDisplay::isSigned) == 1;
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
        {"L010", Severity::Error, "元件的变量序号在通讯设备中没有对应的变量"},
        {"L011", Severity::Error, "地址超出变量的地址范围"},
        {"L012", Severity::Error, "地址无法按变量的进制表示(地址字段损坏或变量进制无效)"},
        {"L013", Severity::Warning, "元件占用 2 个单元,但变量不允许多选"},
        {"L014", Severity::Error, "功能按键或可设定的数据显示写入只读变量"},
        {"L020", Severity::Error, "元件伸出屏幕"},
        {"L021", Severity::Warning, "文字元件(静态信息、动态信息、数据显示)相互重叠"},
        {"L030", Severity::Error, "同一画面中两个功能按键绑定同一个按键"},
        {"L031", Severity::Error, "功能按键的按键序号超出显示器型号的按键数"},
        {"L040", Severity::Error, "数据显示的位数无法显示其上下限"},
        {"L041", Severity::Error, "柱状图或趋势图的满刻度值等于零刻度值"},
        {"L050", Severity::Warning, "静态信息的文字为空"},
        {"L051", Severity::Warning, "动态信息的状态文字全部为空"},
        {"L060", Severity::Error, "报警设置的关联资源或地址在通讯设备中不存在"},
        {"L061", Severity::Error, "配方设置的资源或地址在通讯设备中不存在"},
        {"L062", Severity::Error, "工程设置的控制寄存器在通讯设备中不存在"},
    };
    return rules;
}

std::vector<Finding> lintProject(const CProject &project, const StyleData *styles) {
    Linter linter(project, styles);
    linter.run();
    return std::move(linter.findings);
}

std::string severityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

std::string formatFinding(const Finding &f) {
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
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Finding &f : findings)
        out.push_back({{"code", f.code},
                       {"severity", severityName(f.severity)},
                       {"picture", f.picture},
                       {"organ", f.organ},
                       {"message", f.message}});
    return out.dump(2) + "\n";
}

} // namespace grix
