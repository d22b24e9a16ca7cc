// A machine that lacks the panel's faces: the compile refuses instead of
// drawing the texts with whatever fontconfig offers.
#include "Home.h"
#include "Process.h"
#include "core/io/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace grix::test {
namespace {

const std::string kCli = GRIX_CLI;

// fontconfig configurations: none at all, and the system's font folder with
// every bitmap font rejected (what Debian's no-bitmaps setting does when the
// bitmap song is not accepted again).
std::string emptyConfig() { return "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n"; }
std::string noStrikesConfig(const std::string &cache) {
    return "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts</dir>\n<cachedir>" + cache +
           "</cachedir>\n<selectfont><rejectfont><pattern><patelt name=\"scalable\"><bool>false</bool></patelt>"
           "</pattern></rejectfont></selectfont>\n</fontconfig>\n";
}

struct FontConfig {
    explicit FontConfig(const std::string &path) {
        if (const char *old = std::getenv("FONTCONFIG_FILE"))
            saved = old;
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
    }
    ~FontConfig() {
        if (saved.empty())
            unsetenv("FONTCONFIG_FILE");
        else
            setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    }
    std::string saved;
};

TEST(Fonts, CompileRefusesWhatTheMachineCannotDraw) {
    Home home;
    const std::string demo = std::string(GRIX_PROGRAM_DIR) + "/demo.grix";
    ASSERT_TRUE(writeFileAtomic(home.file("empty.conf"), emptyConfig()).ok());
    ASSERT_TRUE(writeFileAtomic(home.file("nostrikes.conf"), noStrikesConfig(home.file("fc-cache"))).ok());
    struct Case {
        const char *config;
        std::vector<std::string> faults; // each a line of the log
    };
    const Case cases[] = {
        {"empty.conf",
         {"错误:宋体(字宽 8,字高 16)须用 WenQuanYi Bitmap Song 的 16 点阵字形,本机找到的是 没有任何字体。请安装 "
          "Debian 软件包 xfonts-wqy,并在 fontconfig 中启用它的点阵字体。",
          "错误:黑体(字宽 8,字高 16)须用 WenQuanYi Zen Hei Sharp 的 16 点阵字形,本机找到的是 没有任何字体。请安装 "
          "Debian 软件包 fonts-wqy-zenhei,并在 fontconfig 中启用它的点阵字体。"}},
        {"nostrikes.conf", {"错误:宋体(字宽 8,字高 16)须用 WenQuanYi Bitmap Song 的 16 点阵字形,本机找到的是 "}},
    };
    for (const Case &c : cases) {
        FontConfig config(home.file(c.config));
        const std::string image = home.file("demo.bin");
        Finished r = runToEnd({kCli, "--home", home.path, "compile", demo, "-o", image});
        EXPECT_EQ(r.code, 1) << c.config << "\n" << r.out << r.err;
        for (const std::string &fault : c.faults)
            EXPECT_NE(r.out.find(fault), std::string::npos) << c.config << ": " << fault << "\n" << r.out;
        EXPECT_NE(r.out.find("检查出 " + std::to_string(c.faults.size()) + " 处错误!"), std::string::npos) << r.out;
        EXPECT_FALSE(fileExists(image)) << c.config;
        // info names what is missing and fails too.
        Finished info = runToEnd({kCli, "--home", home.path, "info"});
        EXPECT_EQ(info.code, 1) << c.config;
        EXPECT_NE(info.out.find("16-dot strike: WenQuanYi Bitmap Song  missing"), std::string::npos) << info.out;
    }
    // The machine's own configuration draws the demo.
    Finished ok = runToEnd({kCli, "--home", home.path, "compile", demo, "-o", home.file("demo.bin")});
    EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
}

} // namespace
} // namespace grix::test
