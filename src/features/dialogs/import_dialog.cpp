/*
 * Carries an import from the form to the importer: showImportDialog() puts up the dialog, and
 * ImportDialogState holds its kind, picked file and errors. submit() starts run(), which
 * validates, asks before using plain http, builds the source, feeds the importer and reports
 * through signals. pick() and run() are coroutines during whose waits the dialog may close, so
 * they keep a QPointer to the state and test it before touching members again. While busy_ is set,
 * submit() and chooseFile() do nothing.
 */
#include "features/dialogs/import_dialog.h"

#include "base/sha256.h"
#include "data/library_store.h"
#include "data/picked_copy.h"
#include "data/playlist_importer.h"
#include "features/dialogs/dialog_support.h"
#include "features/ui/navigator.h"
#include "platform/file_picker.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace nuvaro {

namespace {

// The bytes of a file opened when the source is made, read in chunks on whichever thread pulls.
class PickedFileBytes final : public ByteSource {
public:
    // Takes over the descriptor: it is closed at the end of the file, on a read error, by cancel()
    // or at the latest by the destructor.
    explicit PickedFileBytes(int fd) : fd_(fd) {}
    ~PickedFileBytes() override { closeFile(); }

    // Yields up to 256 KiB a call and nullopt at the end; from then on, or after cancel(), fd_ is
    // -1 and further calls keep answering nullopt. A read interrupted by a signal is repeated;
    // other errors throw.
    std::optional<QByteArray> next() override
    {
        if (fd_ < 0)
            return std::nullopt;
        QByteArray chunk(256 * 1024, Qt::Uninitialized);
        ssize_t n;
        do {
            n = ::read(fd_, chunk.data(), size_t(chunk.size()));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            closeFile();
            throw CodedError("invalid_playlist");
        }
        if (n == 0) {
            closeFile();
            return std::nullopt;
        }
        chunk.truncate(n);
        return chunk;
    }
    void cancel() override { closeFile(); }

private:
    void closeFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // -1 marks the file as closed, so a repeated closeFile() cannot close a descriptor number
        // that the process has since reused.
        fd_ = -1;
    }
    int fd_;
};

int runningImports = 0;

// Counts one running import for as long as it lives.
struct RunningImport {
    RunningImport() { ++runningImports; }
    ~RunningImport() { --runningImports; }
    RunningImport(const RunningImport&) = delete;
    RunningImport& operator=(const RunningImport&) = delete;
};

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

QCoro::Task<> showImportDialog(QQuickItem* context, LibraryStore* store)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator || !store)
        co_return;
    const QVariantMap properties{{QStringLiteral("store"), QVariant::fromValue<QObject*>(store)}};
    auto dialog = navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/ImportDialog.qml")), properties,
                                           Route::Dialog);
    co_await dialog;
}

ImportDialogState::ImportDialogState(QObject* parent) : QObject(parent) {}

// The deletion is started but not awaited, since a destructor cannot suspend.
ImportDialogState::~ImportDialogState()
{
    if (picked_)
        deletePickedCopy(picked_);
}

QObject* ImportDialogState::storeObject() const
{
    return store_.data();
}

void ImportDialogState::setStoreObject(QObject* store)
{
    auto* library = qobject_cast<LibraryStore*>(store);
    if (store_ == library)
        return;
    store_ = library;
    emit configChanged();
}

void ImportDialogState::setView(QQuickItem* view)
{
    if (view_ == view)
        return;
    view_ = view;
    emit configChanged();
}

void ImportDialogState::setKind(const QString& kind)
{
    // An unknown kind changes nothing. A known one clears the error even when it is already
    // selected.
    if (kind != QLatin1String("url") && kind != QLatin1String("file") && kind != QLatin1String("xtream"))
        return;
    if (kind_ != kind) {
        kind_ = kind;
        emit kindChanged();
    }
    setErrorKey(QString());
}

QString ImportDialogState::pickedName() const
{
    return picked_ ? QFileInfo(*picked_).fileName() : QString();
}

void ImportDialogState::setBusy(bool on)
{
    if (busy_ == on)
        return;
    busy_ = on;
    emit busyChanged();
}

void ImportDialogState::setErrorKey(const QString& key)
{
    if (errorKey_ == key)
        return;
    errorKey_ = key;
    emit errorChanged();
}

void ImportDialogState::setFieldErrors(const QVariantMap& errors)
{
    if (fieldErrors_ == errors)
        return;
    fieldErrors_ = errors;
    emit fieldErrorsChanged();
}

// Collects every error instead of stopping at the first: keys name the form's fields, values are
// message keys, and an empty map means valid. Kind "file" with a blank name gives just the name
// error, as its address is not looked at.
QVariantMap ImportDialogState::validate(const QString& kind, const QString& name, const QString& address,
                                        const QString& username, const QString& password)
{
    QVariantMap errors;
    const QString required = QStringLiteral("requiredField");
    if (name.trimmed().isEmpty())
        errors.insert(QStringLiteral("name"), required);
    if (kind != QLatin1String("file")) {
        try {
            PlaylistImporter::validatedUrl(address);
        } catch (const std::exception&) {
            errors.insert(QStringLiteral("address"), QStringLiteral("invalidUrl"));
        }
    }
    if (kind == QLatin1String("xtream")) {
        // White space counts as text in the account fields.
        if (username.isEmpty())
            errors.insert(QStringLiteral("username"), required);
        if (password.isEmpty())
            errors.insert(QStringLiteral("password"), required);
    }
    return errors;
}

bool ImportDialogState::isPlainHttp(const QString& address)
{
    return QUrl(address.trimmed()).scheme().toLower() == QLatin1String("http");
}

Source ImportDialogState::buildSource(const QString& kind, const QString& name, const QString& address,
                                      const QString& username, const QString& password, qint64 micros)
{
    Source source;
    // The hashed text looks like "url:1700000000000000:News", with the name untrimmed. The same
    // name imported twice gets two ids as long as the microseconds differ.
    source.id = sha256Hex(kind + QLatin1Char(':') + QString::number(micros) + QLatin1Char(':') + name);
    source.name = name.trimmed();
    source.config = Json::object();
    source.config["type"] = kind.toStdString();
    // For a file only the type is stored; run() hands its bytes to the importer separately.
    if (kind == QLatin1String("url")) {
        source.config["url"] = address.trimmed().toStdString();
    } else if (kind == QLatin1String("xtream")) {
        source.config["server"] = address.trimmed().toStdString();
        source.config["username"] = username.toStdString();
        source.config["password"] = password.toStdString();
    }
    return source;
}

int ImportDialogState::importsRunning()
{
    return runningImports;
}

void ImportDialogState::chooseFile()
{
    if (!busy_)
        pick();
}

QCoro::Task<> ImportDialogState::pick()
{
    QPointer<ImportDialogState> self(this);
    auto choose = platform::FilePicker::current()->pickFile({QStringLiteral("m3u"), QStringLiteral("m3u8")});
    const std::optional<QString> chosen = co_await choose;
    if (!self)
        co_return;
    // The same path chosen again keeps its copy; any other result, one without a path included,
    // releases the old copy first.
    if (chosen != self->picked_) {
        // Only the program's own temporary copy is removed; a file the user picked stays.
        auto drop = deletePickedCopy(self->picked_);
        co_await drop;
    }
    if (!self || !stillShown(self->view_))
        co_return;
    self->picked_ = chosen;
    emit self->pickedChanged();
}

void ImportDialogState::submit(const QString& name, const QString& address, const QString& username,
                               const QString& password)
{
    if (!busy_)
        run(name, address, username, password);
}

// The texts are taken by value, so they live in the coroutine's frame and stay valid across the
// awaits after submit() has returned.
QCoro::Task<> ImportDialogState::run(QString name, QString address, QString username, QString password)
{
    QPointer<ImportDialogState> self(this);
    // Copied because the kind may be switched while the confirmation is open; the checks and the
    // import must use the same one.
    const QString kind = kind_;
    const QVariantMap errors = validate(kind, name, address, username, password);
    setFieldErrors(errors);
    if (!errors.isEmpty())
        co_return;
    if (kind == QLatin1String("file") && !picked_) {
        setErrorKey(QStringLiteral("noFile"));
        co_return;
    }
    if (kind != QLatin1String("file") && isPlainHttp(address)) {
        Navigator* navigator = Navigator::of(view_);
        if (!navigator)
            co_return;
        auto ask = navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/HttpConfirmDialog.qml")), {},
                                            Route::Dialog);
        const QVariant answer = co_await ask;
        if (!self || !stillShown(self->view_) || answer.typeId() != QMetaType::Bool || !answer.toBool())
            co_return;
    }
    // submit() tests busy_ too, but it is still unset during the confirmation, so another submit
    // may have started an import meanwhile. Nothing suspends between this test and setBusy(true),
    // so only one gets through.
    if (!self || !stillShown(view_) || !store_ || busy_)
        co_return;
    // Lives until the coroutine ends, so importsRunning() still counts an import whose dialog has
    // closed, the removal of its picked copy included.
    const RunningImport running;
    setBusy(true);
    setErrorKey(QString());

    const Source source = buildSource(kind, name, address, username, password, nowMicros());
    const std::optional<QString> file = kind == QLatin1String("file") ? picked_ : std::nullopt;
    // The importer lives as long as this import, not as long as the dialog.
    auto importer = std::make_shared<PlaylistImporter>(store_.data());
    bool ok = false;
    try {
        ImportOptions options;
        if (file) {
            const int fd = ::open(QFile::encodeName(*file).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw CodedError("invalid_playlist");
            options.file = std::make_unique<PickedFileBytes>(fd);
        }
        auto import = importer->import(source, std::move(options));
        co_await import;
        ok = true;
    } catch (...) {
        ok = false;
    }
    // Reached after success and failure alike, and before the picked copy is removed.
    importer->close();
    if (file) {
        auto drop = deletePickedCopy(file);
        co_await drop;
    }
    if (!self)
        co_return;
    // Announced even when the dialog is no longer shown, as long as the state exists; succeeded()
    // and the error text follow only while it is shown.
    emit self->importEnded(ok);
    if (!stillShown(self->view_))
        co_return;
    // busy_ stays set after a success, so a further submit() is refused while the dialog closes;
    // only a failure unlocks the form again.
    if (ok) {
        emit self->succeeded();
        co_return;
    }
    self->setErrorKey(QStringLiteral("importError"));
    self->setBusy(false);
}

}  // namespace nuvaro
