/*
 * Builds the readable change list between two projects: project settings first, then pictures,
 * then the organs inside each matched picture. Pictures and organs are both paired by pairUp,
 * which finds a longest common subsequence of equal items, then pairs leftover equal items as
 * moved, then pairs the rest inside each gap by a similarity score. Differ holds both projects,
 * their extracted pictures and the picture pairing. comparePictures fills pa_, pb_ and pictures_
 * before comparePicture, compareJump and newNumber read them, and run() calls it last. Organ
 * records are compared without their first character, the selection mark, and described through
 * organProperties of their own project.
 */
#include "core/insight/ProjectDiff.h"

#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/model/Organs.h"
#include "core/settings/ProjectSettings.h"

#include <algorithm>
#include <functional>

namespace grix {

namespace {

// Index pairs (i, j) of a longest common subsequence of a[0..n) and b[0..m).
std::vector<std::pair<int, int>> commonSubsequence(int n, int m, const std::function<bool(int, int)> &same) {
    // len[i][j] holds the longest common subsequence length of the suffixes a[i..n) and b[j..m);
    // row n and column m stay 0 as the empty-suffix base. The table has (n+1)×(m+1) cells, e.g.
    // 65536 for 255 pictures against 255, and `same` is called once per cell here and again on the
    // walk.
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
    // Walks forward from (0,0): an equal pair is taken at once, since some longest subsequence of
    // the suffixes starts with it; otherwise the walk steps toward the larger suffix length,
    // preferring ++i on a tie. Example: a = [X,Y], b = [Y,X] ties at (0,0), moves to i = 1 and
    // matches (1,0). The pairs come out increasing in both indices, which forEachGap needs.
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
    // Example: n = 5, m = 4 with matches (1,0) and (3,2) gives gaps (0,1,0,0), (2,3,1,2) and
    // (4,5,3,4); one side of a gap may be empty.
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

// A missing name and an empty value both give "", so propertyChanges tests presence with `has`
// separately.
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
    // Names in `skip` are left out on both sides. Lookups are linear, so the cost grows with the
    // square of the property count. With duplicate names, each one in `after` is compared against
    // the first match in `before`.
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

// One picture as the diff sees it: its 1-based number, stored ∧/∨ targets, header description and
// organ records from slot 1 on. The views in `sorted` point into the strings held by `organs`, so
// `organs` must stay unchanged while `sorted` is in use. Moving a Picture moves the vector's
// buffer, and those strings stay in place.
struct Picture {
    int number = 0;
    int up = 0;
    int down = 0;
    std::string description;
    std::vector<std::string> organs;
    // Organ contents sorted, and a hash of the whole picture: the matching
    // of 255 pictures against 255 compares these, not the records.
    std::vector<std::string_view> sorted;
    // Mixes the description hash with each organ content in slot order (times 1000003, then xor),
    // so it depends on order while `sorted` does not. Equal pictures always get equal hashes, so
    // operator== can reject most pairs on this value alone.
    std::size_t hash = 0;
    // Same description and organs; the ∧/∨ targets are compared apart.
    bool operator==(const Picture &o) const {
        // Slot order counts here: the same organs in a different stacking order make two pictures
        // unequal.
        if (hash != o.hash || description != o.description || organs.size() != o.organs.size())
            return false;
        for (std::size_t i = 0; i < organs.size(); ++i)
            if (content(organs[i]) != content(o.organs[i]))
                return false;
        return true;
    }
    // The targets the editor gives a picture at this place of `count`.
    bool chainDerived(int count) const {
        // Example for count 3: picture 1 has up 1 and down 2, picture 2 has 1 and 3, and picture 3
        // has 2 and 3.
        return up == (number == 1 ? 1 : number - 1) && down == (number == count ? number : number + 1);
    }
};

// Slot 0 of each picture is its header and organs start at slot 1. Both counts come through the
// clamped pictureCountSafe and pictureOrganCountSafe.
std::vector<Picture> pictures(const CProject &p) {
    std::vector<Picture> out;
    for (int n = 1; n <= pictureCountSafe(p); ++n) {
        const PictureSlots &slots = p.organs[static_cast<std::size_t>(n - 1)];
        Picture pic;
        pic.number = n;
        pic.up = getField(slots[0], header::upPicture);
        pic.down = getField(slots[0], header::downPicture);
        pic.description = headerDescription(slots[0]);
        for (int k = 1; k <= pictureOrganCountSafe(p, n); ++k)
            pic.organs.push_back(slots[static_cast<std::size_t>(k)]);
        pic.hash = std::hash<std::string>()(pic.description);
        for (const std::string &r : pic.organs) {
            pic.sorted.push_back(content(r));
            pic.hash = pic.hash * 1000003u ^ std::hash<std::string_view>()(content(r));
        }
        // Sorting happens after hashing, so the hash keeps slot order while `sorted` serves the
        // order-free count in similarity.
        std::sort(pic.sorted.begin(), pic.sorted.end());
        out.push_back(std::move(pic));
    }
    return out;
}

std::string pictureSummary(const Picture &p) {
    return "描述 " + quotedText(displayText(p.description)) + ", " + std::to_string(p.organs.size()) + " 个元件";
}

std::string organLabel(const std::string &picture, int slot, std::string_view record) {
    return picture + " 元件 " + std::to_string(slot) + " " + organTypeName(organType(record));
}

// Used for organs added or removed: the position always appears, while the address and quoted
// texts appear only when not empty.
std::string organSummary(const CProject &p, std::string_view record) {
    std::string out = "位置 " + propertyValue(organProperties(p, record), "位置");
    const std::string address = organAddressText(p, record);
    if (!address.empty())
        out += " 地址 " + address;
    const std::string text = organTextSummary(record);
    if (!text.empty())
        out += " " + quotedText(text);
    return out;
}

// Matches a function key whose keyFunction field is 2 and jumpKind 0. A pair of these is checked
// through compareJump rather than by its jump number.
bool isPictureJump(std::string_view r) {
    return organType(r) == OrganType::FunctionKey && getField(r, functionKey::keyFunction) == 2 &&
           getField(r, functionKey::jumpKind) == 0;
}

// Pairs (i, j) of two sequences: first a longest common subsequence of equal
// items, then equal items left over wherever they stand (moved), then, within
// each gap of the subsequence, items that `alike` scores above 0 (changed).
struct Pairing {
    // aToB and bToA mirror each other: each phase pairs only items unpaired on both sides, so
    // aToB[i] == j exactly when bToA[j] == i.
    std::vector<int> aToB;   // -1: removed
    std::vector<int> bToA;   // -1: added
    std::vector<bool> moved; // by index of b: paired as equal outside the subsequence
};

Pairing pairUp(int n, int m, const std::function<bool(int, int)> &equal, const std::function<int(int, int)> &alike) {
    Pairing p{std::vector<int>(static_cast<std::size_t>(n), -1), std::vector<int>(static_cast<std::size_t>(m), -1),
              std::vector<bool>(static_cast<std::size_t>(m), false)};
    auto pair = [&p](int i, int j) {
        p.aToB[static_cast<std::size_t>(i)] = j;
        p.bToA[static_cast<std::size_t>(j)] = i;
    };
    const auto matches = commonSubsequence(n, m, equal);
    for (const auto &[i, j] : matches)
        pair(i, j);
    // Scans a in order and gives each unpaired item the first unpaired equal item of b anywhere.
    // With a = [X,Y] and b = [Y,X], the subsequence pairs Y, and X then pairs with b[1], which is
    // marked moved.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m && p.aToB[static_cast<std::size_t>(i)] < 0; ++j)
            if (p.bToA[static_cast<std::size_t>(j)] < 0 && equal(i, j)) {
                pair(i, j);
                p.moved[static_cast<std::size_t>(j)] = true;
            }
    // Gaps come from the subsequence alone, so they may hold items the scan above already paired;
    // those are skipped on both sides. Each unpaired a item takes the highest-scoring unpaired b
    // item in its gap, the first one on a tie. A score of 0 never pairs, and these pairs are not
    // marked moved.
    forEachGap(n, m, matches, [&](int i0, int i1, int j0, int j1) {
        for (int i = i0; i < i1; ++i) {
            if (p.aToB[static_cast<std::size_t>(i)] >= 0)
                continue;
            int best = -1, bestScore = 0;
            for (int j = j0; j < j1; ++j)
                if (p.bToA[static_cast<std::size_t>(j)] < 0)
                    if (const int score = alike(i, j); score > bestScore) {
                        best = j;
                        bestScore = score;
                    }
            if (best >= 0)
                pair(i, best);
        }
    });
    return p;
}

// Compared index by index, so a reordered variable table counts as different; fields other than
// name, kind, radix and readOnly are ignored.
bool sameVariables(const CProject &a, const CProject &b) {
    if (a.variables.size() != b.variables.size())
        return false;
    for (std::size_t v = 0; v < a.variables.size(); ++v) {
        const Variable &x = a.variables[v];
        const Variable &y = b.variables[v];
        if (x.name != y.name || x.kind != y.kind || x.radix != y.radix || x.readOnly != y.readOnly)
            return false;
    }
    return true;
}

class Differ {
public:
    // sameContext_ lets compareOrgan skip records of equal content only when key count, key names
    // and variables agree. Otherwise even an equal record is described once per project and
    // compared.
    Differ(const CProject &a, const CProject &b)
        : a_(a), b_(b), sameContext_(a.screen.keyCount == b.screen.keyCount && a.screen.keyName == b.screen.keyName &&
                                     sameVariables(a, b)) {}

    // Sections come in a fixed order: settings, passphrase, stored bytes, pictures. `named`
    // gathers the settings lines without their "工程 " prefix, plus "口令" when passphraseChange added
    // a line. storedBytes uses it to tell which records a named change already explains. lines is
    // moved out, so run() is meant to be called once.
    std::vector<std::string> run() {
        const std::vector<std::string> settings = propertyChanges(settingsProperties(a_), settingsProperties(b_));
        for (const std::string &line : settings)
            lines.push_back("工程 " + line);
        std::vector<std::string> named = settings;
        const std::size_t before = lines.size();
        passphraseChange();
        if (lines.size() > before)
            named.push_back("口令");
        storedBytes(named);
        comparePictures();
        return std::move(lines);
    }

private:
    const CProject &a_;
    const CProject &b_;
    const bool sameContext_; // keys and variables mean the same in both
    std::vector<std::string> lines;
    std::vector<Picture> pa_, pb_;
    Pairing pictures_;

    // A passphrase present on one side only (the other kNoPassphrase) gives no line here, and
    // neither does a project without a settings record.
    void passphraseChange() {
        // Only that it changed: the value is a secret of the panel.
        if (a_.projectSettings.empty() || b_.projectSettings.empty())
            return;
        const int pa = parseProjectSettings(a_.projectSettings).panelPassphrase;
        const int pb = parseProjectSettings(b_.projectSettings).panelPassphrase;
        if (pa != pb && pa != kNoPassphrase && pb != kNoPassphrase)
            lines.push_back("工程 口令: 已更改");
    }

    // Fields the words above do not show: the reserved words, and settings
    // records whose bytes differ where none of their named fields does.
    void storedBytes(const std::vector<std::string> &settingsLines) {
        if (a_.reserved1 != b_.reserved1)
            lines.push_back("工程 保留字段 1: " + std::to_string(a_.reserved1) + " → " + std::to_string(b_.reserved1));
        if (a_.reserved2 != b_.reserved2)
            lines.push_back("工程 保留字段 2: " + std::to_string(a_.reserved2) + " → " + std::to_string(b_.reserved2));
        // A settings record counts as explained when a named line starts with one of its field
        // names: "配方" for the ration, "报警" for the alarm list, and the four names below for the
        // project record. Example: if only the passphrase changed, `named` is ["口令"], so `project`
        // is true and no stored-bytes line follows for the project settings.
        auto named = [&](const std::function<bool(const std::string &)> &mine) {
            return std::any_of(settingsLines.begin(), settingsLines.end(), mine);
        };
        auto startsWith = [](const std::string &line, const char *prefix) { return line.rfind(prefix, 0) == 0; };
        const bool ration = named([&](const std::string &l) { return startsWith(l, "配方"); });
        const bool alarm = named([&](const std::string &l) { return startsWith(l, "报警"); });
        const bool project = named([&](const std::string &l) {
            for (const char *name : {"初始画面号", "口令", "屏保", "工程设置"})
                if (startsWith(l, name))
                    return true;
            return false;
        });
        // The bytes are not shown: the project settings hold the passphrase.
        if (a_.projectSettings != b_.projectSettings && !project)
            lines.push_back("工程 工程设置: 记录的字节改变 (各字段相同)");
        if (a_.rationSettings != b_.rationSettings && !ration)
            lines.push_back("工程 配方设置: 记录的字节改变 (各字段相同)");
        if (a_.alarmSettings != b_.alarmSettings && !alarm)
            lines.push_back("工程 报警设置: 记录的字节改变 (各字段相同)");
    }

    // Tells where old picture `oldNumber` went, read from the picture pairing; it needs
    // comparePictures to have run.
    std::string newNumber(int oldNumber) const {
        if (oldNumber < 1 || oldNumber > static_cast<int>(pa_.size()))
            return "不存在";
        const int j = pictures_.aToB[static_cast<std::size_t>(oldNumber - 1)];
        return j < 0 ? "已删除" : "现为画面 " + std::to_string(j + 1);
    }

    std::string described(const std::vector<Picture> &list, int number) const {
        if (number < 1 || number > static_cast<int>(list.size()))
            return "画面 " + std::to_string(number) + " (不存在)";
        return "画面 " + std::to_string(number) + " " +
               quotedText(displayText(list[static_cast<std::size_t>(number - 1)].description));
    }

    // Removed pictures come first, in old order. Each new picture then either goes to
    // comparePicture with its partner or is reported as added. An added picture is called a copy
    // of the first other new picture that has a partner and is equal to it; for example, picture 2
    // duplicated as a new picture 6 reads as a copy of picture 2.
    void comparePictures() {
        pa_ = pictures(a_);
        pb_ = pictures(b_);
        const int n = static_cast<int>(pa_.size());
        const int m = static_cast<int>(pb_.size());
        pictures_ = pairUp(
            n, m, [&](int i, int j) { return pa_[static_cast<std::size_t>(i)] == pb_[static_cast<std::size_t>(j)]; },
            [&](int i, int j) {
                return similarity(pa_[static_cast<std::size_t>(i)], pb_[static_cast<std::size_t>(j)]);
            });
        for (int i = 0; i < n; ++i)
            if (pictures_.aToB[static_cast<std::size_t>(i)] < 0)
                lines.push_back("画面 " + std::to_string(i + 1) + ": 删除 (" +
                                pictureSummary(pa_[static_cast<std::size_t>(i)]) + ")");
        for (int j = 0; j < m; ++j) {
            const Picture &q = pb_[static_cast<std::size_t>(j)];
            const int i = pictures_.bToA[static_cast<std::size_t>(j)];
            if (i >= 0) {
                comparePicture(pa_[static_cast<std::size_t>(i)], q);
                continue;
            }
            std::string copyOf;
            for (int k = 0; k < m && copyOf.empty(); ++k)
                if (k != j && pictures_.bToA[static_cast<std::size_t>(k)] >= 0 && pb_[static_cast<std::size_t>(k)] == q)
                    copyOf = "画面 " + std::to_string(k + 1) + " 的副本, ";
            lines.push_back("画面 " + std::to_string(q.number) + ": 新增 (" + copyOf + pictureSummary(q) + ")");
        }
    }

    // The score is one point for an equal non-empty description plus the shared organ contents
    // counted with repeats. Example: {x,x,y} against {x,y,y} shares x and y, giving 2.
    static int similarity(const Picture &a, const Picture &b) {
        int score = a.description == b.description && !a.description.empty() ? 1 : 0;
        // Size of the multiset intersection of the two sorted lists.
        auto i = a.sorted.begin();
        auto j = b.sorted.begin();
        while (i != a.sorted.end() && j != b.sorted.end()) {
            if (*i < *j) {
                ++i;
            } else if (*j < *i) {
                ++j;
            } else {
                ++score;
                ++i;
                ++j;
            }
        }
        return score;
    }

    void compareChain(const std::string &label, const Picture &pa, const Picture &pb) {
        // Targets the editor derives from the picture order say nothing the
        // moves do not; others are stored choices.
        if (pa.chainDerived(static_cast<int>(pa_.size())) && pb.chainDerived(static_cast<int>(pb_.size())))
            return;
        if (pa.up != pb.up)
            lines.push_back(label + ": ∧ 目标: 画面 " + std::to_string(pa.up) + " → 画面 " + std::to_string(pb.up));
        if (pa.down != pb.down)
            lines.push_back(label + ": ∨ 目标: 画面 " + std::to_string(pa.down) + " → 画面 " + std::to_string(pb.down));
    }

    void comparePicture(const Picture &pa, const Picture &pb) {
        // A picture that moved gets a label naming both its old and new numbers. Its organs are
        // paired by content, and leftovers inside a gap pair when their organ types match.
        const std::string label = pa.number == pb.number
                                      ? "画面 " + std::to_string(pb.number)
                                      : "画面 " + std::to_string(pa.number) + "→" + std::to_string(pb.number);
        if (pa.number != pb.number)
            lines.push_back(label + ": 移动");
        compareChain(label, pa, pb);
        if (pa.description != pb.description)
            lines.push_back(label + " 描述: " + quotedText(displayText(pa.description)) + " → " +
                            quotedText(displayText(pb.description)));
        const int n = static_cast<int>(pa.organs.size());
        const int m = static_cast<int>(pb.organs.size());
        auto oldOrgan = [&](int i) -> const std::string & { return pa.organs[static_cast<std::size_t>(i)]; };
        auto newOrgan = [&](int j) -> const std::string & { return pb.organs[static_cast<std::size_t>(j)]; };
        const Pairing organs = pairUp(
            n, m, [&](int i, int j) { return content(oldOrgan(i)) == content(newOrgan(j)); },
            [&](int i, int j) { return organType(oldOrgan(i)) == organType(newOrgan(j)) ? 1 : 0; });
        // In the order of the old slots, each added organ after the old
        // organ it follows.
        int j = 0;
        // `j` is the next new slot not yet walked. added(upTo) reports new organs before upTo:
        // unpaired ones as added and moved ones compared as restacked. Paired organs that did not
        // move are left for their old organ's turn.
        auto added = [&](int upTo) {
            for (; j < upTo; ++j) {
                const int i = organs.bToA[static_cast<std::size_t>(j)];
                if (i < 0)
                    lines.push_back(organLabel(label, j + 1, newOrgan(j)) + ": 新增 (" + organSummary(b_, newOrgan(j)) +
                                    ")");
                else if (organs.moved[static_cast<std::size_t>(j)])
                    compareOrgan(label, i + 1, oldOrgan(i), j + 1, newOrgan(j), true);
            }
        };
        // Example: old [A,B,C] and new [A,X,C], with B and X of one type, give the lines for A,
        // then B→X, then C. If their types differ, B's removal comes before X's addition.
        for (int i = 0; i < n; ++i) {
            const int partner = organs.aToB[static_cast<std::size_t>(i)];
            if (partner < 0) {
                lines.push_back(organLabel(label, i + 1, oldOrgan(i)) + ": 删除 (" + organSummary(a_, oldOrgan(i)) +
                                ")");
                continue;
            }
            if (organs.moved[static_cast<std::size_t>(partner)])
                continue; // said where it now stands
            added(partner);
            compareOrgan(label, i + 1, oldOrgan(i), partner + 1, newOrgan(partner), false);
            // When gap pairs cross, `j` may already be past `partner`; max keeps it from moving
            // back and also steps over the partner just compared.
            j = std::max(j, partner + 1);
        }
        // Reports the new organs that follow the last walked partner.
        added(m);
    }

    // A jump key's target as a picture, not a number: the number may follow
    // the picture's move, or stay while another picture takes the place.
    void compareJump(const std::string &head, const std::string &ra, const std::string &rb) {
        // Example: the old key jumps to 4, picture 4 is now picture 6, and the new key stores 6,
        // so the target is the same picture and no line is written. If the new key still stores 4,
        // the line names both targets and where old picture 4 went. An old target outside the old
        // pictures always gives a line.
        const int from = getField(ra, functionKey::jumpPicture);
        const int to = getField(rb, functionKey::jumpPicture);
        const bool samePicture = from >= 1 && from <= static_cast<int>(pa_.size()) &&
                                 pictures_.aToB[static_cast<std::size_t>(from - 1)] == to - 1;
        if (!samePicture)
            lines.push_back(head + ": 跳转现在通向" + described(pb_, to) + " (原来通向的" + described(pa_, from) + " " +
                            newNumber(from) + ")");
    }

    // `restacked`: paired across other organs, so its place in the drawing
    // order changed.
    void compareOrgan(const std::string &label, int slotA, const std::string &ra, int slotB, const std::string &rb,
                      bool restacked) {
        const std::string head =
            organLabel(label, slotB, rb) + (slotA != slotB ? " (原元件 " + std::to_string(slotA) + ")" : "");
        const bool sameContent = content(ra) == content(rb);
        const bool jumps = isPictureJump(ra) && isPictureJump(rb);
        // Restack and jump lines come before the early return, because they apply even to records
        // of equal content, such as a key whose target picture was renumbered.
        if (restacked)
            lines.push_back(head + ": 叠放次序 " + std::to_string(slotA) + " → " + std::to_string(slotB));
        if (jumps)
            compareJump(head, ra, rb);
        if (sameContent && sameContext_)
            return;
        const std::size_t linesBefore = lines.size();
        // Each record is described with its own project, so changed key names or variables show as
        // property changes even for equal content.
        const std::vector<Property> before = organProperties(a_, ra);
        const std::vector<Property> after = organProperties(b_, rb);
        const std::string from = propertyValue(before, "位置");
        const std::string to = propertyValue(after, "位置");
        if (from != to)
            lines.push_back(head + ": 移动 " + from + " → " + to);
        std::vector<std::string> skip = {"位置"};
        if (jumps)
            skip.push_back("跳转画面");
        // The address named "线圈地址" is compared only when either key has function 0, and "寄存器地址"
        // only when either has function 1. This follows organAddressUses, which uses refs[0] only
        // for function 0 and refs[1] only for function 1.
        if (organType(ra) == OrganType::FunctionKey && organType(rb) == OrganType::FunctionKey) {
            // A key's unused reference keeps a stale value the panel never
            // touches.
            const int fa = getField(ra, functionKey::keyFunction);
            const int fb = getField(rb, functionKey::keyFunction);
            if (fa != 0 && fb != 0)
                skip.push_back("线圈地址");
            if (fa != 1 && fb != 1)
                skip.push_back("寄存器地址");
        }
        for (const std::string &change : propertyChanges(before, after, skip))
            lines.push_back(head + ": " + change);
        // This is the fallback when the content differs but no field line appeared. Jump keys are
        // excluded because compareJump has already judged their target number.
        if (lines.size() == linesBefore && !sameContent && !jumps)
            lines.push_back(head + ": 记录改变 " + quotedText(displayText(content(ra))) + " → " +
                            quotedText(displayText(content(rb))));
    }
};

} // namespace

// Differ keeps references to a and b and lives only for this expression.
std::vector<std::string> diffProjects(const CProject &a, const CProject &b) { return Differ(a, b).run(); }

} // namespace grix
