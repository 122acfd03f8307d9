#include "data/playlist_importer.h"

#include "sourcekit/iptv_exception.h"

#include <atomic>

namespace nuvaro {

using namespace std::chrono_literals;

namespace {

// A response body handed on as a byte source of its own.
class BodySource final : public ByteSource {
public:
    explicit BodySource(std::shared_ptr<ByteSource> body) : body_(std::move(body)) {}
    std::optional<QByteArray> next() override { return body_->next(); }
    void cancel() override { body_->cancel(); }

private:
    std::shared_ptr<ByteSource> body_;
};

class LimitedSource final : public ByteSource {
public:
    LimitedSource(std::unique_ptr<ByteSource> source, qint64 max) : source_(std::move(source)), max_(max) {}

    std::optional<QByteArray> next() override
    {
        if (failed_)
            throw FormatError(QStringLiteral("too_large"));
        std::optional<QByteArray> chunk = source_->next();
        if (!chunk)
            return std::nullopt;
        if (chunk->size() > max_ - total_) {
            failed_ = true;
            source_->cancel();
            throw FormatError(QStringLiteral("too_large"));
        }
        total_ += chunk->size();
        return chunk;
    }
    void cancel() override { source_->cancel(); }

private:
    std::unique_ptr<ByteSource> source_;
    const qint64 max_;
    qint64 total_ = 0;
    bool failed_ = false;
};

bool isWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

}  // namespace

PlaylistImporter::PlaylistImporter(LibraryStore* store) : store_(store), http_(std::make_shared<HttpClient>())
{
    http_->setConnectTimeout(15s);
    http_->setReceiveTimeout(30s);
}

PlaylistImporter::~PlaylistImporter() { http_->close(); }

QUrl PlaylistImporter::validatedUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    // The parser's own message would quote the address; the code says all callers need.
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty() || !url.userInfo().isEmpty())
        throw FormatError(QStringLiteral("invalid_url"));
    return url;
}

QCoro::Task<std::unique_ptr<ByteSource>> PlaylistImporter::download(QUrl url)
{
    QUrl current = std::move(url);
    for (int redirects = 0;; ++redirects) {
        HttpRequest request;
        request.url = current;
        // Awaited tasks are named locals throughout: g++ 12 mishandles temporaries inside co_await.
        auto sending = http_->sendAsync(std::move(request));
        HttpResponse response = co_await sending;
        response.requireStatus(1, 399);
        if (response.status < 300)
            co_return std::make_unique<BodySource>(std::move(response.body));

        // A redirect. Its body is read only up to a small limit, then the connection is
        // dropped: a peer that trickles an endless body cannot hold the download.
        try {
            qint64 drained = 0;
            while (drained < redirectBodyLimit) {
                auto pulling = pullAsync(response.body);
                std::optional<QByteArray> chunk = co_await pulling;
                if (!chunk)
                    break;
                drained += chunk->size();
            }
        } catch (...) {
        }
        response.body->cancel();

        const std::optional<QByteArray> location = response.headers.value("location");
        if (!location)
            throw FormatError(QStringLiteral("bad_redirect"));
        const QUrl target = validatedUrl(
            current.resolved(QUrl(QString::fromUtf8(*location).trimmed(), QUrl::TolerantMode)).toString(QUrl::FullyEncoded));
        if (current.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
            throw FormatError(QStringLiteral("redirect_downgrade"));
        if (redirects + 1 > maxRedirects)
            throw FormatError(QStringLiteral("too_many_redirects"));
        current = target;
    }
}

std::unique_ptr<ByteSource> PlaylistImporter::limitBytes(std::unique_ptr<ByteSource> source, qint64 max)
{
    return std::make_unique<LimitedSource>(std::move(source), max);
}

}  // namespace nuvaro
