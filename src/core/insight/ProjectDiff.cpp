#include "core/insight/ProjectDiff.h"

#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/model/Organs.h"
#include "core/settings/ProjectSettings.h"

#include <algorithm>
#include <functional>
#include <set>

namespace grix {

namespace {

// Index pairs (i, j) of a longest common subsequence of a[0..n) and b[0..m).
std::vector<std::pair<int, int>> commonSubsequence(int n, int m, const std::function<bool(int, int)> &same) {
    std::vector<std::vector<int>> len(static_cast<std::size_t>(n + 1),
                                      std::vector<int>(static_cast<std::size_t>(m + 1)));
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j) {
            auto &cell = len[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            cell = same(i, j) ? len[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j + 1)] + 1
                              : std::max(len[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j)],
                                         len[static_cast<std::size_t>(i)][static_cast<std::size_t>(j + 1)]);
        }
    std::vector<std::pair<int, int>> out;
    int i = 0, j = 0;
    while (i < n && j < m) {
        if (same(i, j)) {
            out.emplace_back(i++, j++);
        } else if (len[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j)] >=
                   len[static_cast<std::size_t>(i)][static_cast<std::size_t>(j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

// Walks two sequences along their common subsequence and hands every gap
// (unmatched runs [ia, ib) of a and [ja, jb) of b) to `gap`.
void forEachGap(int n, int m, const std::vector<std::pair<int, int>> &matches,
                const std::function<void(int, int, int, int)> &gap) {
    int i = 0, j = 0;
    for (const auto &[mi, mj] : matches) {
        if (i < mi || j < mj)
            gap(i, mi, j, mj);
        i = mi + 1;
        j = mj + 1;
    }
    if (i < n || j < m)
        gap(i, n, j, m);
}

std::string propertyValue(const std::vector<Property> &props, const std::string &name) {
    for (const Property &p : props)
        if (p.first == name)
            return p.second;
    return "";
}

// "name: a → b" for every property whose value differs (by name, in the
// order of `after`, then the names only `before` has).
std::vector<std::string> propertyChanges(const std::vector<Property> &before, const std::vector<Property> &after,
                                         const std::vector<std::string> &skip = {}) {
    std::vector<std::string> out;
    auto skipped = [&](const std::string &n) { return std::find(skip.begin(), skip.end(), n) != skip.end(); };
    auto has = [](const std::vector<Property> &v, const std::string &n) {
        return std::any_of(v.begin(), v.end(), [&](const Property &p) { return p.first == n; });
    };
    for (const Property &p : after) {
        if (skipped(p.first))
            continue;
        if (!has(before, p.first))
            out.push_back(p.first + ": 新增 " + p.second);
        else if (const std::string old = propertyValue(before, p.first); old != p.second)
            out.push_back(p.first + ": " + old + " → " + p.second);
    }
    for (const Property &p : before)
        if (!skipped(p.first) && !has(after, p.first))
            out.push_back(p.first + ": 删除 " + p.second);
    return out;
}

// A record without its selection mark: what the file stores of it.
std::string_view content(std::string_view record) { return record.empty() ? record : record.substr(1); }

struct Picture {
    int number = 0;
    std::string description;
    std::vector<std::string> organs;
    bool operator==(const Picture &o) const {
        if (description != o.description || organs.size() != o.organs.size())
            return false;
        for (std::size_t i = 0; i < organs.size(); ++i)
            if (content(organs[i]) != content(o.organs[i]))
                return false;
        return true;
    }
};

std::vector<Picture> pictures(const CProject &p) {
    std::vector<Picture> out;
    for (int n = 1; n <= pictureCountSafe(p); ++n) {
        const PictureSlots &slots = p.organs[static_cast<std::size_t>(n - 1)];
        Picture pic{n, headerDescription(slots[0]), {}};
        for (int k = 1; k <= pictureOrganCountSafe(p, n); ++k)
            pic.organs.push_back(slots[static_cast<std::size_t>(k)]);
        out.push_back(std::move(pic));
    }
    return out;
}

std::string pictureSummary(const Picture &p) {
    return "描述 \"" + displayText(p.description) + "\", " + std::to_string(p.organs.size()) + " 个元件";
}

std::string organLabel(const std::string &picture, int slot, std::string_view record) {
    return picture + " 元件 " + std::to_string(slot) + " " + organTypeName(organType(record));
}

std::string organSummary(const CProject &p, std::string_view record) {
    std::string out = "位置 " + propertyValue(organProperties(p, record), "位置");
    const std::string address = organAddressText(p, record);
    if (!address.empty())
        out += " 地址 " + address;
    const std::string text = organTextSummary(record);
    if (!text.empty())
        out += " \"" + text + "\"";
    return out;
}

class Differ {
public:
    Differ(const CProject &a, const CProject &b) : a_(a), b_(b) {}

    std::vector<std::string> run() {
        for (const std::string &line : propertyChanges(settingsProperties(a_), settingsProperties(b_)))
            lines.push_back("工程 " + line);
        passphraseChange();
        comparePictures();
        return std::move(lines);
    }

private:
    const CProject &a_;
    const CProject &b_;
    std::vector<std::string> lines;

    void passphraseChange() {
        // Only that it changed: the value is a secret of the panel.
        if (a_.projectSettings.empty() || b_.projectSettings.empty())
            return;
        const int pa = parseProjectSettings(a_.projectSettings).panelPassphrase;
        const int pb = parseProjectSettings(b_.projectSettings).panelPassphrase;
        if (pa != pb && pa != kNoPassphrase && pb != kNoPassphrase)
            lines.push_back("工程 口令: 已更改");
    }

    void comparePictures() {
        const std::vector<Picture> pa = pictures(a_);
        const std::vector<Picture> pb = pictures(b_);
        const auto matches =
            commonSubsequence(static_cast<int>(pa.size()), static_cast<int>(pb.size()), [&](int i, int j) {
                return pa[static_cast<std::size_t>(i)] == pb[static_cast<std::size_t>(j)];
            });
        forEachGap(
            static_cast<int>(pa.size()), static_cast<int>(pb.size()), matches, [&](int i0, int i1, int j0, int j1) {
                // A picture of a gap is the same picture changed when it
                // shares its description or organs with one of the other side.
                std::vector<bool> used(static_cast<std::size_t>(j1 - j0), false);
                for (int i = i0; i < i1; ++i) {
                    const Picture &p = pa[static_cast<std::size_t>(i)];
                    int best = -1, bestScore = 0;
                    for (int j = j0; j < j1; ++j) {
                        const int score = similarity(p, pb[static_cast<std::size_t>(j)]);
                        if (!used[static_cast<std::size_t>(j - j0)] && score > bestScore) {
                            best = j;
                            bestScore = score;
                        }
                    }
                    if (best < 0) {
                        lines.push_back("画面 " + std::to_string(p.number) + ": 删除 (" + pictureSummary(p) + ")");
                        continue;
                    }
                    used[static_cast<std::size_t>(best - j0)] = true;
                    comparePicture(p, pb[static_cast<std::size_t>(best)]);
                }
                for (int j = j0; j < j1; ++j)
                    if (!used[static_cast<std::size_t>(j - j0)])
                        lines.push_back("画面 " + std::to_string(pb[static_cast<std::size_t>(j)].number) + ": 新增 (" +
                                        pictureSummary(pb[static_cast<std::size_t>(j)]) + ")");
            });
    }

    static int similarity(const Picture &a, const Picture &b) {
        int score = a.description == b.description && !a.description.empty() ? 1 : 0;
        std::multiset<std::string_view> left;
        for (const std::string &r : a.organs)
            left.insert(content(r));
        for (const std::string &r : b.organs)
            if (auto it = left.find(content(r)); it != left.end()) {
                left.erase(it);
                ++score;
            }
        return score;
    }

    void comparePicture(const Picture &pa, const Picture &pb) {
        const std::string label = pa.number == pb.number
                                      ? "画面 " + std::to_string(pb.number)
                                      : "画面 " + std::to_string(pa.number) + "→" + std::to_string(pb.number);
        if (pa.description != pb.description)
            lines.push_back(label + " 描述: \"" + displayText(pa.description) + "\" → \"" +
                            displayText(pb.description) + "\"");
        const int n = static_cast<int>(pa.organs.size());
        const int m = static_cast<int>(pb.organs.size());
        const auto matches = commonSubsequence(n, m, [&](int i, int j) {
            return content(pa.organs[static_cast<std::size_t>(i)]) == content(pb.organs[static_cast<std::size_t>(j)]);
        });
        forEachGap(n, m, matches, [&](int i0, int i1, int j0, int j1) {
            std::vector<bool> used(static_cast<std::size_t>(j1 - j0), false);
            for (int i = i0; i < i1; ++i) {
                const std::string &ra = pa.organs[static_cast<std::size_t>(i)];
                int partner = -1;
                for (int j = j0; j < j1 && partner < 0; ++j)
                    if (!used[static_cast<std::size_t>(j - j0)] &&
                        organType(pb.organs[static_cast<std::size_t>(j)]) == organType(ra))
                        partner = j;
                if (partner < 0) {
                    lines.push_back(organLabel(label, i + 1, ra) + ": 删除 (" + organSummary(a_, ra) + ")");
                    continue;
                }
                used[static_cast<std::size_t>(partner - j0)] = true;
                compareOrgan(label, i + 1, ra, partner + 1, pb.organs[static_cast<std::size_t>(partner)]);
            }
            for (int j = j0; j < j1; ++j)
                if (!used[static_cast<std::size_t>(j - j0)])
                    lines.push_back(organLabel(label, j + 1, pb.organs[static_cast<std::size_t>(j)]) + ": 新增 (" +
                                    organSummary(b_, pb.organs[static_cast<std::size_t>(j)]) + ")");
        });
    }

    void compareOrgan(const std::string &label, int slotA, const std::string &ra, int slotB, const std::string &rb) {
        const std::string head =
            organLabel(label, slotB, rb) + (slotA != slotB ? " (原元件 " + std::to_string(slotA) + ")" : "");
        const std::size_t linesBefore = lines.size();
        const std::vector<Property> before = organProperties(a_, ra);
        const std::vector<Property> after = organProperties(b_, rb);
        const std::string from = propertyValue(before, "位置");
        const std::string to = propertyValue(after, "位置");
        if (from != to)
            lines.push_back(head + ": 移动 " + from + " → " + to);
        for (const std::string &change : propertyChanges(before, after, {"位置"}))
            lines.push_back(head + ": " + change);
        if (from == to && slotA != slotB && content(ra) == content(rb))
            lines.push_back(head + ": 叠放次序改变");
        if (lines.size() == linesBefore)
            lines.push_back(head + ": 记录改变 \"" + displayText(content(ra)) + "\" → \"" + displayText(content(rb)) +
                            "\"");
    }
};

} // namespace

std::vector<std::string> diffProjects(const CProject &a, const CProject &b) { return Differ(a, b).run(); }

} // namespace grix
