/*
 * Builds JSON answers in Trakt's form and registers them as routes on the local test server that
 * the class owns. Trending and search lists are wrapped by the shared JSON helper, while the
 * general-purpose calls hand a ready response or a handler straight to the server. Test code makes
 * titles first, puts them in a list, then scripts the route before the client asks for it.
 */
#include "support/trakt_test_server.h"

namespace nuvaro::test {

QString FakeTrakt::baseAddress() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }

HttpTestResponse FakeTrakt::json(const Json& body, int status)
{
    HttpTestResponse response = HttpTestResponse::text(QByteArray::fromStdString(body.dump()), "application/json");
    // The text helper takes only body and content type, so the status is set afterwards; this lets
    // an error answer still carry a JSON body.
    response.status = status;
    return response;
}

void FakeTrakt::setTrending(const QString& plural, const Json& list)
{
    server_.route("/" + plural.toUtf8() + "/trending", json(list));
}

void FakeTrakt::setSearch(const QString& kind, const Json& list) { server_.route("/search/" + kind.toUtf8(), json(list)); }

void FakeTrakt::answer(const QByteArray& path, const HttpTestResponse& response) { server_.route(path, response); }

void FakeTrakt::handle(const QByteArray& path, HttpTestServer::Handler handler) { server_.handle(path, std::move(handler)); }

Json FakeTrakt::title(const QString& name, std::optional<int> year, qint64 traktId, std::optional<double> rating,
                      std::optional<qint64> votes, const Json& images)
{
    Json t = Json::object();
    t["title"] = name.toStdString();
    t["year"] = year ? Json(*year) : Json(nullptr);
    // The other ids derive from the Trakt id: 603 gives tmdb 10603 and imdb "tt603". The slug is
    // the same for every title.
    t["ids"] = Json{{"trakt", traktId}, {"slug", "slug"}, {"tmdb", traktId + 10000}, {"imdb", "tt" + std::to_string(traktId)}};
    if (rating)
        t["rating"] = *rating;
    if (votes)
        t["votes"] = *votes;
    t["overview"] = "An overview.";
    t["genres"] = Json::array({"drama"});
    t["images"] = images;
    return t;
}

}  // namespace nuvaro::test
