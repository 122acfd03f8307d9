#pragma once
// A fake Trakt API on 127.0.0.1, scripted per route and counting what it received.
//
//   FakeTrakt trakt;
//   trakt.setTrending("movies", Json::array({FakeTrakt::title("The Matrix", 1999, 603, 8.2, 5000)}));
//   trakt.setSearch("movie", Json::array({{{"movie", FakeTrakt::title("Dune", 2021, 1, 7.9, 900)}}}));
//   ClientTraktHttp http("client-id", trakt.baseAddress());
//   trakt.count("/search/movie");
//
// Routes not scripted answer 404, like the real service for an unknown path.

#include "base/json.h"
#include "support/http_test_server.h"

#include <QString>
#include <optional>

namespace nuvaro::test {

class FakeTrakt {
public:
    HttpTestServer& server() { return server_; }
    // http://127.0.0.1:<port>
    QString baseAddress() const;

    // "/movies/trending" or "/shows/trending" answers the list ("movies" or "shows").
    void setTrending(const QString& plural, const Json& list);
    // "/search/movie" or "/search/show" answers the list ("movie" or "show").
    void setSearch(const QString& kind, const Json& list);
    // Any route, any answer.
    void answer(const QByteArray& path, const HttpTestResponse& response);
    void handle(const QByteArray& path, HttpTestServer::Handler handler);

    int count(const QByteArray& path) const { return server_.requestCount(path); }
    int total() const { return int(server_.requests().size()); }
    QList<HttpTestRequest> requests() const { return server_.requests(); }

    // One title in Trakt's form; rating and votes are left out when absent.
    static Json title(const QString& name, std::optional<int> year, qint64 traktId, std::optional<double> rating = 8.0,
                      std::optional<qint64> votes = 1000, const Json& images = Json::object());
    static HttpTestResponse json(const Json& body, int status = 200);

private:
    HttpTestServer server_;
};

}  // namespace nuvaro::test
