#pragma once
// Turns a remote "open this entry" request into navigation: back to the shell's own screen
// (every route above it closed and gone), then the entry's page pushed, then a wait for the
// page's first opening report, so that the caller can answer the command truthfully.
//
// Only the newest request counts. Every open and every cancel raises the generation; a request
// whose generation is no longer the current one, or whose allowed test fails, gives up after its
// current wait (a wait also ends early when the generation moves) and removes the page it pushed.
// Both waits are limited by the time limit (15 s unless told otherwise); running out answers
// false. Everything runs on the UI thread.

#include "data/library_records.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <chrono>
#include <functional>

namespace nuvaro {

class RemotePlaybackNavigation : public QObject {
    Q_OBJECT
public:
    // The shell's current UI context: an item inside the shell's route, or none when the shell
    // is no longer shown.
    using ContextOf = std::function<QQuickItem*()>;
    // Builds the page for the entry; `opened` takes the page's opening report (only the first
    // report counts). The item becomes the content of a page route; none gives up.
    using PageBuilder = std::function<QQuickItem*(const LibraryChannel& entry, std::function<void(bool)> opened)>;

    static constexpr std::chrono::milliseconds kTimeLimit{15'000};

    RemotePlaybackNavigation(ContextOf contextOf, PageBuilder pageBuilder,
                             std::chrono::milliseconds timeLimit = kTimeLimit, QObject* parent = nullptr);

    // True only when the page for the entry was pushed, reported a successful first opening,
    // and the request is still the newest and still allowed.
    QCoro::Task<bool> open(LibraryChannel channel, std::function<bool()> allowed);
    // Makes every pending open give up.
    void cancel();

    int generation() const { return generation_; }
    std::chrono::milliseconds timeLimit() const { return timeLimit_; }

signals:
    void generationChanged();

private:
    ContextOf contextOf_;
    PageBuilder pageBuilder_;
    std::chrono::milliseconds timeLimit_;
    int generation_ = 0;
};

// Wakes a waiting request: on the event it waits for, on a change of generation, at its time limit.
class NavigationWaker : public QObject {
    Q_OBJECT
signals:
    void woke();
};

}  // namespace nuvaro
