// The editor on a machine whose fontconfig offers none of the panel's faces
// (an empty configuration, set before anything starts fontconfig): 工程下载
// refuses with the face, the size and the package, and sends nothing.
#include "core/download/PanelLink.h"
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "core/model/Organs.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/download/CProjectDownloadDlg.h"
#include "support/GuiFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace grix;
using namespace grix::gui;

// Test object with one slot; main runs it only after fontconfig is pointed at an empty
// configuration.
class MissingFontTest : public QObject {
    Q_OBJECT
private slots:
    void downloadRefusesWithoutTheFaces();
};

// One static-text organ in font 0 at an 8 by 16 cell must find a matching face when compiled; with
// none installed, the check must stop the download, so the log, the port and the pseudo-terminal
// are all examined.
void MissingFontTest::downloadRefusesWithoutTheFaces() {
    test::Program p;
    p.newProject(1);
    CProject &project = p.doc().project();
    const int k = project.newOrgan(0, 0, 0);
    std::string &record = project.current()[static_cast<std::size_t>(k)];
    setField(record, textAttr::font, 0);
    setField(record, textAttr::charWidth, 8);
    setField(record, textAttr::charHeight, 16);
    setStaticText(record, gbk("锅炉"));

    // COM3 is a pseudo-terminal nobody answers on: anything sent stays there.
    auto pty = openPanelPty();
    QVERIFY(pty.ok());
    // COM3 maps to the pseudo-terminal's slave and port 3 is selected, so any port the dialog
    // opened would be that terminal.
    QVERIFY(writeFileAtomic(p.dir.file("download.ini"), "[PORTS]\r\nCOM3=" + pty->slavePath + "\r\n").ok());
    QVERIFY(GrixSettings(p.dir.file("GRIX.INI")).setCommPort(3).ok());

    CProjectDownloadDlg dlg(p.doc());
    dlg.setPacing({std::chrono::milliseconds(1), std::chrono::milliseconds(20), true});
    dlg.show();
    QTest::mouseClick(test::child<QPushButton>(&dlg, "compileButton"), Qt::LeftButton);
    QVERIFY(test::runUntil([&] { return !dlg.compiling() && !dlg.protocol().running(); }));
    const QString log = QString::fromStdString(gbkToUtf8Lossy(dlg.logGbk()));
    QVERIFY2(log.contains(QStringLiteral("错误:宋体(字宽 8,字高 16)须用 WenQuanYi Bitmap Song 的 16 点阵字形,"
                                         "本机找到的是 没有任何字体。请安装 Debian 软件包 xfonts-wqy")),
             qPrintable(log));
    QVERIFY(log.endsWith(QStringLiteral("检查出 1 处错误!\r\n")));
    QVERIFY(!log.contains(QStringLiteral("开始下载")));
    QVERIFY(!dlg.portOpen());
    char byte = 0;
    // Non-blocking, so with nothing written the read returns -1 with EAGAIN at once instead of
    // hanging.
    fcntl(pty->master, F_SETFL, fcntl(pty->master, F_GETFL) | O_NONBLOCK);
    QCOMPARE(::read(pty->master, &byte, 1), -1);
    QCOMPARE(errno, EAGAIN);
}

int main(int argc, char **argv) {
    // fontconfig reads its configuration once, when first used.
    char dir[] = "/tmp/grix-fontsXXXXXX";
    // mkdtemp fills the XXXXXX in place; on failure the program exits with 2.
    if (!mkdtemp(dir))
        return 2;
    const std::string conf = std::string(dir) + "/empty.conf";
    if (FILE *f = std::fopen(conf.c_str(), "w")) {
        // An empty fontconfig element names no font directories, so no face can be found.
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", f);
        std::fclose(f);
    }
    // Set before QApplication exists, since that may be fontconfig's first user; the 1 overwrites
    // any inherited value.
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    QApplication app(argc, argv);
    MissingFontTest test;
    const int rc = QTest::qExec(&test, argc, argv);
    std::remove(conf.c_str());
    rmdir(dir);
    return rc;
}

#include "MissingFontTest.moc"
