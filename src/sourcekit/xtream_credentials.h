#pragma once
// A validated Xtream-Codes account: server address, user name and password.

#include <QString>
#include <QUrl>

namespace nuvaro {

class XtreamCredentials {
public:
    struct Args {
        QUrl server;
        QString username;
        QString password;
    };

    // Fails with IptvException "invalid_server" when the server is not an http or https address
    // with a host and without user information, query or fragment; then with
    // "missing_credentials" when the user name or the password is empty. Nothing is trimmed.
    explicit XtreamCredentials(Args args);

    const QUrl& server() const { return server_; }
    const QString& username() const { return username_; }
    const QString& password() const { return password_; }

    QString toString() const { return QStringLiteral("XtreamCredentials([redacted])"); }

private:
    QUrl server_;
    QString username_;
    QString password_;
};

}  // namespace nuvaro
