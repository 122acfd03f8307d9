#include "support/film_provider.h"

#include "base/json.h"
#include "data/playlist_importer.h"
#include "data/trakt_top.h"
#include "support/test_env.h"
#include "support/http_test_server.h"
#include "support/trakt_test_server.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <map>
#include <mutex>

namespace nuvaro::test {

namespace {

// Portrait 2:3 in a single colour; the height is rounded down, so a width of 101 gives 151.
QByteArray posterPng(int width)
{
    QImage image(width, width * 3 / 2, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x60, 0x90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// The mutex guards replies and asked, which the request handler uses on the server's side while a
// test calls asked().
struct FakeFilmProvider::Impl {
    HttpTestServer server;
    mutable std::mutex mutex;
    std::map<QByteArray, QByteArray> replies;
    std::map<QByteArray, int> asked;
};

FakeFilmProvider::FakeFilmProvider(const FilmLibraryShape& shape) : d_(std::make_unique<Impl>())
{
    const QString base = origin();
    Json vodCategories = Json::array(), vod = Json::array();
    // Runs on across the groups and is never reset, so stream ids are unique in the whole
    // catalogue and start at 1.
    int stream = 1;
    for (int g = 0; g < shape.groups; ++g) {
        // The number is padded to three digits, so "Genre 002" sorts before "Genre 010" as text
        // too.
        QString name = shape.allAdult ? QStringLiteral("XXX Adults %1").arg(g)
                                      : QStringLiteral("Genre %1").arg(g, 3, 10, QChar('0'));
        if (shape.markup)
            name = QStringLiteral("<u>%1</u>").arg(name);
        vodCategories.push_back({{"category_id", std::to_string(100 + g)}, {"category_name", toStd(name)}});
        // firstGroupSize changes group 0 only. Zero makes that group empty, while a negative value
        // means it has perGroup films like the others.
        const int films = g == 0 && shape.firstGroupSize >= 0 ? shape.firstGroupSize : shape.perGroup;
        for (int i = 0; i < films; ++i, ++stream) {
            Json film = {{"stream_id", stream},
                         {"name", toStd(QString::fromLatin1(shape.markup ? "<b>Film %1.%2</b>" : "Film %1.%2").arg(g).arg(i))},
                         {"category_id", std::to_string(100 + g)},
                         {"container_extension", "mp4"},
                         {"stream_icon", toStd(base + QStringLiteral("/poster.png?i=%1").arg(stream))},
                         {"plot", toStd(QString::fromLatin1(shape.markup ? "<i>The story</i> of film %1.%2." : "The story of film %1.%2.")
                                            .arg(g).arg(i))},
                         {"year", std::to_string(1990 + stream % 30)}};
            // Only the first shape.rated films carry a rating; the rest lack the key. Values run
            // from 5.0 to 8.9 and repeat every 40 films: stream 45 gives 5.0 + 5 / 10.0, sent as
            // "5.500000".
            if (stream <= shape.rated)
                film["rating"] = std::to_string(5.0 + (stream % 40) / 10.0);
            vod.push_back(film);
        }
    }
    // Added whatever the shape says, so the raw reply holds one category and one film more than
    // the shape asks for. Category ids of the ordinary groups start at 100, so they stay clear of
    // 999 for up to 899 groups.
    vodCategories.push_back({{"category_id", "999"}, {"category_name", "XXX Adults"}});
    vod.push_back({{"stream_id", 9999999}, {"name", "Hidden film"}, {"category_id", "999"}, {"container_extension", "mp4"}});
    Json seriesCategories = Json::array(), series = Json::array();
    for (int g = 0; g < shape.seriesGroups; ++g) {
        // Starts at 5000 to keep series categories apart from the film categories for the usual
        // group counts.
        seriesCategories.push_back({{"category_id", std::to_string(5000 + g)},
                                    {"category_name", toStd(QStringLiteral("Shows %1").arg(g, 2, 10, QChar('0')))}});
        for (int i = 0; i < 3; ++i)
            series.push_back({{"series_id", 100000 + g * 10 + i},
                              {"name", toStd(QStringLiteral("Show %1.%2").arg(g).arg(i))},
                              {"category_id", std::to_string(5000 + g)},
                              {"cover", toStd(base + QStringLiteral("/poster.png?s=%1").arg(g * 10 + i))},
                              {"rating", "7.5"}});
    }
    d_->replies["get_live_categories"] = "[]";
    d_->replies["get_live_streams"] = "[]";
    d_->replies["get_vod_categories"] = QByteArray::fromStdString(vodCategories.dump());
    d_->replies["get_vod_streams"] = QByteArray::fromStdString(vod.dump());
    d_->replies["get_series_categories"] = QByteArray::fromStdString(seriesCategories.dump());
    d_->replies["get_series"] = QByteArray::fromStdString(series.dump());
    // The same details are returned for every film, whichever id the request names.
    d_->replies["get_vod_info"] =
        shape.markup
            ? R"({"info":{"plot":"<h1>From</h1> the provider","genre":"<b>Drama</b>","director":"<i>A. Director</i>","cast":"<a href='x'>B. Actor</a>"},"movie_data":{}})"
            : R"({"info":{"plot":"From the provider","genre":"Drama","director":"A. Director","cast":"B. Actor"},"movie_data":{}})";
    Impl* d = d_.get();
    // Captures the Impl pointer, which stays the same for as long as the provider owns it. Only
    // the action is looked at, so any user name and password are accepted.
    d_->server.handle("/player_api.php", [d](const HttpTestRequest& r) {
        const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
        const QByteArray action = query.queryItemValue("action").toUtf8();
        std::lock_guard lock(d->mutex);
        // Counted before the lookup, so unknown actions show up in asked() as well. A request
        // without an action is counted under the empty name and gets 404.
        ++d->asked[action];
        const auto it = d->replies.find(action);
        return it == d->replies.end() ? HttpTestResponse::withStatus(404)
                                      : HttpTestResponse::text(it->second, "application/json");
    });
    d_->server.route("/poster.png", HttpTestResponse::text(posterPng(shape.posterWidth), "image/png"));
}

FakeFilmProvider::~FakeFilmProvider() = default;

int FakeFilmProvider::asked(const QByteArray& action) const
{
    std::lock_guard lock(d_->mutex);
    const auto it = d_->asked.find(action);
    return it == d_->asked.end() ? 0 : it->second;
}

int FakeFilmProvider::posterRequests() const { return d_->server.requestCount("/poster.png"); }

QString FakeFilmProvider::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(d_->server.port()); }

// The id is fixed, so two providers imported into the same store would appear there as one source.
Source FakeFilmProvider::source() const
{
    Source s;
    s.id = QStringLiteral("acc");
    s.name = QStringLiteral("Provider");
    s.config = {{"type", "xtream"}, {"server", toStd(origin() + QStringLiteral("/"))}, {"username", "user"}, {"password", "pw"}};
    return s;
}

}  // namespace nuvaro::test

namespace nuvaro::test {

void FakeFilmProvider::importInto(LibraryStore& store) const
{
    PlaylistImporter importer(&store);
    // The importer is a local variable that the task works through, so the import has to be
    // complete when runTask() returns.
    runTask(importer.import(source()));
}

// certDir comes first and so is destroyed last, which keeps the certificate files on disk while
// the servers are still running.
struct FakeTraktTop::Impl {
    QTemporaryDir certDir;
    QString certificate;
    HttpTestServer pictures;
    FakeTrakt trakt;
};

FakeTraktTop::FakeTraktTop(const QStringList& trendingFilms) : d_(std::make_unique<Impl>())
{
    QString key;
    // The order matters: TLS can only be enabled once the certificate and key have been written. A
    // failure of either ends the program, so no test runs without the picture server.
    if (!makeTestCertificate(d_->certDir.path(), &d_->certificate, &key) || !d_->pictures.enableTls(d_->certificate, key))
        qFatal("no TLS picture server");
    QImage backdrop(320, 180, QImage::Format_RGB32);
    backdrop.fill(QColor(0x90, 0x40, 0x30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    backdrop.save(&buffer, "PNG");
    d_->pictures.route("/b.png", HttpTestResponse::text(png, "image/png"));
    // Uses the host name localhost, matching the image domain set below, and the TLS port of the
    // picture server.
    const std::string picture = QStringLiteral("https://localhost:%1/b.png").arg(d_->pictures.httpsUrl().port()).toStdString();
    Json list = Json::array();
    for (int i = 0; i < trendingFilms.size(); ++i)
        list.push_back({{"watchers", 100 - i},
                        {"movie", FakeTrakt::title(trendingFilms.at(i), std::nullopt, 700 + i, 8.5 - i / 10.0, 4000,
                                                   Json{{"fanart", Json::array({picture})}})}});
    d_->trakt.setTrending(QStringLiteral("movies"), list);
    // These apply to the whole process, so creating another FakeTraktTop redirects the settings to
    // the newer one.
    qputenv("NUVARO_TRAKT_API_BASE", d_->trakt.baseAddress().toUtf8());
    qputenv("NUVARO_TRAKT_IMAGE_DOMAIN", "localhost");
    qputenv("NUVARO_TRAKT_CLIENT_ID", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ");
}

FakeTraktTop::~FakeTraktTop() = default;

// Counts only what reached the Trakt server; picture downloads go to the other server and are not
// included.
int FakeTraktTop::requests() const { return d_->trakt.total(); }

// Lets the image client accept the test certificate. Returns false, having changed nothing, while
// there is no TraktTop instance.
bool FakeTraktTop::trustPictures() const
{
    TraktTop* top = TraktTop::instance();
    if (!top)
        return false;
    top->imageCache().client().setCaFile(d_->certificate);
    return true;
}

bool FakeTraktTop::pictureStored(const QString& fileUrl) { return QFile::exists(QUrl(fileUrl).toLocalFile()); }

}  // namespace nuvaro::test
