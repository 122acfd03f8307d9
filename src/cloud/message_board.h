#pragma once
// The program's board of device messages: it shows at most one message at a time, closes it by
// itself after its display time, and never shows the same message id twice in one run. The
// message overlay shows what it holds; the running message poller offers messages and is told
// when one is closed.

#include "cloud/device_message.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace nuvaro {

class MessageBoard : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString messageId READ messageId NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(int displaySeconds READ displaySeconds NOTIFY changed)

public:
    using ClosedCallback = std::function<void(const DeviceMessage&)>;
    // Waits the given milliseconds; the auto-close timer runs on it (tests give a fake one).
    using Delay = std::function<QCoro::Task<>(qint64 ms)>;

    // A board of its own (tests); by default the auto-close timer is a real timer.
    explicit MessageBoard(QObject* parent = nullptr, Delay delay = nullptr);
    ~MessageBoard() override;

    std::optional<DeviceMessage> current() const { return current_; }
    bool shown() const { return current_.has_value(); }
    QString messageId() const { return current_ ? current_->id : QString(); }
    QString body() const { return current_ ? current_->body : QString(); }
    int displaySeconds() const { return current_ ? current_->displaySeconds : 0; }

    // Shows the message unless one is shown or its id was offered before in this run; true when
    // it is now shown. A display time above 0 starts the auto-close timer.
    bool offer(const DeviceMessage& message);

    // Closes the shown message (nothing when none is): cancels its timer, notifies, then tells
    // the closed callback. Called by the overlay when the user closes the message.
    Q_INVOKABLE void close();

    // The closed callback and who set it; clearClosedCallback removes it only for that owner.
    void setClosedCallback(const void* owner, ClosedCallback callback);
    void clearClosedCallback(const void* owner);
    bool hasClosedCallback(const void* owner) const { return owner && callbackOwner_ == owner; }

signals:
    void changed();

private:
    QCoro::Task<> autoClose(quint64 generation, qint64 ms);

    std::optional<DeviceMessage> current_;
    QSet<QString> offered_;
    quint64 timerGeneration_ = 0;  // a running auto-close timer acts only while this is unchanged
    bool timerRunning_ = false;
    ClosedCallback closed_;
    const void* callbackOwner_ = nullptr;
    Delay delay_;
    std::shared_ptr<bool> alive_;
};

// The one board of the program, made on first use.
MessageBoard& deviceMessageBoard();

}  // namespace nuvaro
