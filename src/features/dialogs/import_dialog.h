#pragma once
// The add-playlist dialog's state: the kind of source, the picked file, validation on submit,
// the plain-HTTP question, the import and its failure message. The dialog is ImportDialog.qml;
// showImportDialog opens it and completes when it has closed.
//
// The import belongs to the submit, not to the dialog: a dialog dismissed while it imports
// leaves the import running to its end (its entries appear at the next reload), and the
// importer's HTTP client is closed when the import has ended.

#include "data/library_records.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>
#include <optional>

namespace nuvaro {

class LibraryStore;

// Shows the dialog over the item's navigator; completes when it has closed for any reason.
QCoro::Task<> showImportDialog(QQuickItem* context, LibraryStore* store);

class ImportDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY configChanged)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY configChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString pickedFile READ pickedFile NOTIFY pickedChanged)
    Q_PROPERTY(QString pickedName READ pickedName NOTIFY pickedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY errorChanged)
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY fieldErrorsChanged)
public:
    explicit ImportDialogState(QObject* parent = nullptr);
    // Deletes the program's temporary copy of the held file, if it is one.
    ~ImportDialogState() override;

    QObject* storeObject() const;
    void setStoreObject(QObject* store);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    QString kind() const { return kind_; }
    // Sets the kind ("url", "file" or "xtream") and clears the error text.
    void setKind(const QString& kind);
    QString pickedFile() const { return picked_.value_or(QString()); }
    QString pickedName() const;
    bool busy() const { return busy_; }
    QString errorKey() const { return errorKey_; }
    QVariantMap fieldErrors() const { return fieldErrors_; }

    // The text keys of the invalid fields of a kind ("name", "address", "username", "password").
    static QVariantMap validate(const QString& kind, const QString& name, const QString& address,
                                const QString& username, const QString& password);
    // Whether an address (trimmed, the scheme in any case) is plain HTTP.
    static bool isPlainHttp(const QString& address);
    // The source the dialog imports; `micros` is the current time in microseconds.
    static Source buildSource(const QString& kind, const QString& name, const QString& address,
                              const QString& username, const QString& password, qint64 micros);

    // How many imports started by add-playlist dialogs are still running (dismissed ones too).
    static int importsRunning();

    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void submit(const QString& name, const QString& address, const QString& username,
                            const QString& password);
    QCoro::Task<> pick();
    QCoro::Task<> run(QString name, QString address, QString username, QString password);

signals:
    void configChanged();
    void kindChanged();
    void pickedChanged();
    void busyChanged();
    void errorChanged();
    void fieldErrorsChanged();
    // The import succeeded while the dialog was shown: it closes.
    void succeeded();
    // An import of this dialog has ended, shown or not (success tells which way).
    void importEnded(bool success);

private:
    void setBusy(bool on);
    void setErrorKey(const QString& key);
    void setFieldErrors(const QVariantMap& errors);

    QPointer<LibraryStore> store_;
    QPointer<QQuickItem> view_;
    QString kind_ = QStringLiteral("url");
    std::optional<QString> picked_;
    bool busy_ = false;
    QString errorKey_;
    QVariantMap fieldErrors_;
};

}  // namespace nuvaro
