#pragma once
// Named method channels between the application and the native side of a platform. The
// application calls a method by name with plain values (texts, numbers, truth values, lists and
// maps of them); the native side answers through the handler registered in the platform
// registry under the channel's name. Arguments and answers cross in an encoded form (CBOR), so
// each side gets its own copy and nothing else than plain values can cross.
//
// The desktop runner registers no handler for the application's own channel: every call on it
// fails with "missing_handler". A platform whose native side answers registers a
// MethodCallHandler under the channel name.

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <string>

namespace nuvaro::platform {

namespace service {
// The application's own channel.
inline constexpr const char* platformChannel = "org.quillbay.nuvaro/platform";
}  // namespace service

// A failed call. Codes: "missing_handler" (no handler, or the handler does not know the method),
// "platform_error" (the native side reported a failure), "bad_message" (a value that cannot be
// encoded).
class MethodChannelError : public std::exception {
public:
    explicit MethodChannelError(QString code, QString message = QString())
        : code_(std::move(code)), message_(std::move(message)), what_(code_.toStdString())
    {
    }
    const QString& code() const noexcept { return code_; }
    // The native side's own explanation, for diagnosis; may be empty.
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString code_;
    QString message_;
    std::string what_;
};

// The native side of one channel.
class MethodCallHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Answers one call; throws MethodChannelError("missing_handler") for a method it does not
    // know and MethodChannelError("platform_error", …) for a failure of its own.
    virtual QCoro::Task<QVariant> handle(QString method, QVariant arguments) = 0;
};

class MethodChannel {
public:
    explicit MethodChannel(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }

    // Calls the method with the arguments and completes with the decoded answer (an invalid
    // QVariant when the answer is empty). Throws MethodChannelError as above; any other failure
    // of the handler passes on unchanged.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = QVariant()) const;

    // The encoded form of a value, and back; MethodChannelError("bad_message") for a value that
    // is not plain.
    static QByteArray encode(const QVariant& value);
    static QVariant decode(const QByteArray& bytes);

private:
    QString name_;
};

}  // namespace nuvaro::platform
