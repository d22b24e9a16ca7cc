#pragma once
// Keeps the recovery copy of the document's project: while it has unsaved
// changes, a copy is written a few seconds after the last edit, by a worker
// thread so that no edit waits for the disk; it is removed when the project
// is saved, closed or let go unsaved. SIGTERM and SIGHUP (through a
// self-pipe: the handler only writes a byte) write the copy at once and end
// the program; a session manager's request to quit gets the usual prompt.
#include "core/session/Recovery.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QSessionManager;
class QSocketNotifier;

namespace grix::gui {

class CGRIXDoc;

class CRecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // The copy is written this long after the last edit, and while edits go
    // on without a pause, at the latest this long after the first unwritten one.
    static constexpr int kDelayMs = 2000;
    static constexpr int kLongestDelayMs = 4000;

    CRecoveryKeeper(CGRIXDoc &doc, const std::string &folder, QObject *parent = nullptr);
    // Removes the copy, unless the program ends by a signal.
    ~CRecoveryKeeper() override;

    // Writes the copy now, on this thread (after any write in progress).
    void writeNow();
    // From now on SIGTERM and SIGHUP write the copy and end the program.
    // One keeper of a process at a time catches them.
    void catchQuitSignals();
    const CRecoveryFile &file() const { return file_; }

private:
    struct Job {
        bool remove = false;
        std::string bytes;
        std::string projectPath;
        int pictures = 0;
    };
    bool needsCopy() const;
    void documentChanged();
    Job snapshot();
    void perform(const Job &job);
    void post(Job job);
    void work();
    void quitBySignal();
    void commitData(QSessionManager &manager);

    CGRIXDoc &doc_;
    CRecoveryFile file_;
    QTimer delay_;
    QElapsedTimer unwritten_; // since the first edit the copy does not hold yet
    bool written_ = false;    // a copy may exist
    bool keep_ = false;
    QSocketNotifier *signals_ = nullptr;

    std::mutex writing_; // one write of the copy at a time
    std::mutex queue_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace grix::gui
