#pragma once
// "工程下载": compiles the project stage by stage and sends the image to the
// panel over the chosen serial port, showing the log and the progress. The
// compile and the download are paced by timers and by the bytes the serial
// link hands over, so the window stays responsive throughout.
#include "core/compiler/Compiler.h"
#include "core/download/DownloadProtocol.h"
#include "core/download/DownloadSettings.h"
#include "core/download/SerialPort.h"
#include "gui/download/CSysLibDlg.h"

#include "gui/simulator/SerialPorts.h"

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace grix::gui {

class CGRIXDoc;
class CSerialRelay;

class CProjectDownloadDlg : public QDialog, private CDownloadHost {
    Q_OBJECT
public:
    // Commits the current picture of the document's project (its organ count
    // into the header, selection marks cleared) before anything is read.
    CProjectDownloadDlg(CGRIXDoc &doc, QWidget *parent = nullptr);
    ~CProjectDownloadDlg() override;

    // How fast the compile stages and the download frames follow each other.
    // The program uses 100 ms and 150 ms; a quick line may send each frame as
    // soon as the previous reply is in.
    struct Pacing {
        std::chrono::milliseconds compileTick{100};
        std::chrono::milliseconds downloadTick{150};
        bool replyPaced = false;
    };
    void setPacing(const Pacing &pacing);
    // The machine's ports offered after the slots COM1…COM9 (the dialog lists
    // them itself when it opens; tests offer their own).
    void setSerialPorts(const std::vector<SerialPortEntry> &ports);
    // Where the serial link's error reports go; by default a message box that
    // does not hold the download up.
    void setErrorReporter(std::function<void(const QString &)> reporter) { reportError_ = std::move(reporter); }

    // The compile log as shown (GBK bytes, "\r\n" line ends).
    const std::string &logGbk() const { return log_; }
    const SystemLibraryChoice &systemLibrary() const { return systemLibrary_; }
    const CDownloadProtocol &protocol() const { return protocol_; }
    bool compiling() const { return compileTimer_.isActive(); }
    bool portOpen() const;
    // The image of the last successful compile (empty before one).
    std::string image() const;

public slots:
    // "关闭" and Escape: a compile or download in progress is abandoned and
    // the port released before the window closes.
    void reject() override;

private:
    void loadStyleSizes();
    void choosePortFromSettings();
    void chooseSystemLibraryFromSettings();
    void onPortChanged(int index);
    // The device path of the chosen port under the port list.
    void showPortPath();
    void onSystemLibrary();
    void onCompile();
    void onCompileTick();
    void onStartDownload();
    void startDownload();
    void abandon();
    void showLog();
    void appendLog(std::string_view utf8);

    // The download's requests.
    bool openLink() override;
    std::string linkProblem() const override { return linkProblem_; }
    void closeLink() override;
    void sendFrame(std::span<const std::uint8_t> frame) override;
    void setTimerRunning(bool running) override;
    void setControlsEnabled(bool enabled) override;
    void logChanged() override;
    void progressChanged(int position) override;

    CGRIXDoc &doc_;
    QComboBox *portCombo_ = nullptr;
    QPushButton *compileButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QPlainTextEdit *logEdit_ = nullptr;
    QCheckBox *fillCheck_ = nullptr;
    QPushButton *systemLibraryButton_ = nullptr;
    QLabel *portPath_ = nullptr;

    Pacing pacing_;
    std::function<void(const QString &)> reportError_;
    std::string log_;
    StyleData styles_;
    SystemLibraryChoice systemLibrary_;
    std::unique_ptr<CCompiler> compiler_;
    std::optional<DownloadSettings> settings_;
    QTimer compileTimer_;  // one compile stage per tick
    QTimer downloadTimer_; // the protocol's tick
    CDownloadProtocol protocol_{*this};
    CSerialPort port_;
    std::string linkProblem_; // of the last openLink
    std::shared_ptr<CSerialRelay> relay_;
};

} // namespace grix::gui
