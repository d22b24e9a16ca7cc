#pragma once
// The recent-project list, kept in GRIX.INI section "RECENTLY": four paths,
// most recent first. Paths compare without regard to (ASCII) letter case.
#include <array>
#include <functional>
#include <string>

namespace grix::gui {

class CMruFile {
public:
    static constexpr int kEntries = 4;
    static constexpr std::size_t kMaxPathBytes = 260;

    std::string iniPath;
    std::array<std::string, kEntries> files{};
    int count = 0;
    // Called by rebuildMenu(); the main frame puts the entries in its menu.
    std::function<void()> onRebuild;

    void load();
    void save() const;
    void add(const std::string &path);
    void clear();
    void rebuildMenu() const {
        if (onRebuild)
            onRebuild();
    }
};

bool samePathIgnoringCase(const std::string &a, const std::string &b);

} // namespace grix::gui
