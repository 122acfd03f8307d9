/*
 * Carries a call to the handler registered under the channel's name and brings its answer back.
 * invokeMethod() encodes and decodes both the arguments and the answer, so the two sides share no
 * data. plain() decides by type what may cross, going down into lists and maps.
 */
#include "platform/method_channel.h"

#include "platform/platform_registry.h"

#include <QCborValue>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace nuvaro::platform {

namespace {

// Needed because the CBOR conversion would turn other types into text or null without an error.
// The list is strict: a float or a QVariantHash is refused.
bool plain(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant& v : value.toList())
            if (!plain(v))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!plain(it.value()))
                return false;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

QByteArray MethodChannel::encode(const QVariant& value)
{
    if (!value.isValid())
        return QByteArray();
    if (!plain(value))
        throw MethodChannelError(QStringLiteral("bad_message"));
    return QCborValue::fromVariant(value).toCbor();
}

QVariant MethodChannel::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QVariant();
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        throw MethodChannelError(QStringLiteral("bad_message"));
    if (value.isNull() || value.isUndefined())
        return QVariant();
    // Types can widen on the way: an int returns as a 64-bit integer and a QStringList as a
    // QVariantList.
    return value.toVariant();
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Encoded before the lookup, so bad arguments give "bad_message" even when no handler is
    // registered.
    const QByteArray sent = encode(arguments);
    QPointer<MethodCallHandler> handler = PlatformRegistry::instance().get<MethodCallHandler>(name_);
    if (!handler)
        throw MethodChannelError(QStringLiteral("missing_handler"));
    auto call = handler->handle(std::move(method), decode(sent));
    const QVariant answer = co_await call;
    co_return decode(encode(answer));
}

}  // namespace nuvaro::platform
