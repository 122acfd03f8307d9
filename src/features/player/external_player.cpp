/*
 * Vets a stream address, sends it with a shortened title over the platform's method channel, and
 * reduces the reply or a channel error to true or false.
 */
#include "features/player/external_player.h"

#include "platform/method_channel.h"

#include <QUrl>
#include <QVariantMap>

namespace nuvaro {

namespace {

// The first n UTF-16 units, without splitting a surrogate pair at the cut.
QString leftWhole(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    // With n = 200 and a high surrogate at index 199, the cut moves to 199 units, since its
    // partner would be lost.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

}  // namespace

bool playableExternalUrl(const QString& address)
{
    if (address.size() > 8192)
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https")
        return false;
    if (url.host().isEmpty())
        return false;
    return url.userInfo().isEmpty();
}

QCoro::Task<bool> openExternalPlayer(QString address, QString title)
{
    if (!playableExternalUrl(address))
        co_return false;
    const platform::MethodChannel channel(QString::fromLatin1(platform::service::platformChannel));
    const QVariantMap request{{QStringLiteral("url"), address}, {QStringLiteral("title"), leftWhole(title, 200)}};
    QVariant answer;
    try {
        auto call = channel.invokeMethod(QStringLiteral("openExternalPlayer"), request);
        answer = co_await call;
    } catch (const platform::MethodChannelError& e) {
        if (e.code() == u"missing_handler" || e.code() == u"platform_error")
            co_return false;
        throw;
    }
    // The type check comes first because toBool() would also turn a string such as "true" into
    // true.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

}  // namespace nuvaro
