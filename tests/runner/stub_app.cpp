// A stand-in application library: records the arguments it was given and shows nothing.

#include "platform/app_host.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

extern "C" Q_DECL_EXPORT bool nuvaroAppEntry(nuvaro::platform::AppHost* host)
{
    const QByteArray argsFile = qgetenv("NUVARO_STUB_ARGS_FILE");
    if (!argsFile.isEmpty()) {
        QFile f(QString::fromLocal8Bit(argsFile));
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonArray::fromStringList(host->arguments)).toJson(QJsonDocument::Compact));
    }
#ifdef NUVARO_STUB_FAIL
    return false;
#else
    return host->view != nullptr;
#endif
}
