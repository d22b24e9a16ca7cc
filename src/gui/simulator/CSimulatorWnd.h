#pragma once
// The simulator window: the panel screen drawn dot for dot, the screen
// model's keys, the controller's variables, run/pause with a speed for
// simulated time, and a log of what the panel wrote.
#include "core/link/DeferredLink.h"
#include "core/simulator/PanelSimulator.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QGridLayout;

namespace grix::gui {

class CLinkThread;

// The panel's screen, each dot an integer number of pixels that fits the widget.
class CPanelScreen : public QWidget {
    Q_OBJECT
public:
    explicit CPanelScreen(QWidget *parent = nullptr);
    // `dark`: the backlight is off.
    void setCanvas(DotCanvas canvas, bool dark = false);
    const DotCanvas &canvas() const { return canvas_; }
    int zoom() const;
    QSize sizeHint() const override;
    // Keys typed while the screen has the focus (Qt key, pressed or released).
    std::function<void(int, bool)> onKey;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    DotCanvas canvas_{0, 0};
    bool dark_ = false;
};

// The screen-model key a keyboard key stands for ("" for none): arrows,
// Enter for ENT, Esc for ESC, Space for SET, Delete for CLR, F1 … F12 but F5,
// which restarts the simulator as it does in the editor.
QString panelKeyName(int qtKey);

class CSimulatorWnd : public QWidget {
    Q_OBJECT
public:
    explicit CSimulatorWnd(QWidget *parent = nullptr);
    ~CSimulatorWnd() override;

    // Runs a new panel (a restart drops the old one and its log).
    void start(std::unique_ptr<CPanelSimulator> panel);
    CPanelSimulator *panel() const { return panel_.get(); }
    bool running() const;
    int speed() const;
    // Tall enough for every row of the variable table above a few log lines.
    QSize sizeHint() const override;

    // Told when the simulator faults: the window has closed and dropped the
    // panel; the editor carries on.
    std::function<void(const QString &)> onFault;
    // The link state as shown under the screen.
    QString linkStateText() const;
    // Runs before every step of the panel; tests put a fault here.
    std::function<void()> stepProbe;

private:
    // Runs `work` on the panel and shows the outcome; an exception from the
    // simulator closes the window with a message instead of taking the
    // editor down. False when there is no panel (any more).
    bool guarded(const std::function<void()> &work);
    void fault(const QString &what);
    void sizeTable();
    int tableHeightWanted() const;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void rebuildKeys();
    void rebuildTable();
    void refresh();
    void tick();
    void keyFromKeyboard(int qtKey, bool down);
    void valueEdited(QTableWidgetItem *item);
    void restoreTable();
    void connectController();
    void disconnectController();
    bool openLink(const QString &url);
    void pollController();
    void polled(WireRead read);
    void closeWire();
    void showLinkState();

    std::unique_ptr<CPanelSimulator> panel_;
    std::vector<VarAddress> rows_;
    std::size_t logShown_ = 0;
    bool filling_ = false;
    CPanelScreen *screen_ = nullptr;
    QWidget *keys_ = nullptr;
    QGridLayout *keyGrid_ = nullptr;
    QTableWidget *table_ = nullptr;
    QSplitter *tableSplit_ = nullptr;
    QPushButton *runButton_ = nullptr;
    QComboBox *speedBox_ = nullptr;
    QLabel *timeLabel_ = nullptr;
    QPlainTextEdit *log_ = nullptr;
    QTimer *timer_ = nullptr;
    QPushButton *linkButton_ = nullptr;
    QPushButton *unlinkButton_ = nullptr;
    QLabel *linkState_ = nullptr;
    QString linkUrl_;                 // kept over a restart
    QString linkProblem_;             // why the link could not be opened
    CLinkThread *wire_ = nullptr;     // the controller's wire, off the window's thread
    std::vector<VarAddress> polling_; // what the read on its way is for
    int sincePollMs_ = 0;
    int polls_ = 0;
};

} // namespace grix::gui
