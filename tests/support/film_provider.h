#pragma once
// A scripted Xtream provider on loopback for the films and series pages: generated film groups
// (an adult group among them), series groups, the films' details, and posters under /poster.png.
// It counts every action asked. (Its HTTP server stays inside: the player's headers share a type
// name with the HTTP client's.)

#include "data/library_records.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace nuvaro {
class LibraryStore;
}

namespace nuvaro::test {

// How the generated library is rated and grouped.
struct FilmLibraryShape {
    int groups = 200;
    int perGroup = 6;
    int rated = 1000000;    // films with a rating, from the first one on
    bool allAdult = false;  // every film group is an adult one
    int seriesGroups = 20;
    int firstGroupSize = -1;  // films in the first group; perGroup when negative
    int posterWidth = 120;    // the served posters are posterWidth × 1.5 posterWidth
    bool markup = false;      // names, groups, plots and details carry HTML markup
};

class FakeFilmProvider {
public:
    explicit FakeFilmProvider(const FilmLibraryShape& shape);
    ~FakeFilmProvider();

    // How often an action ("get_vod_info", …) was asked.
    int asked(const QByteArray& action) const;
    int posterRequests() const;
    // The Xtream source of the provider.
    Source source() const;
    QString origin() const;
    // Imports the provider's source into the store through the real importer.
    void importInto(LibraryStore& store) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A Trakt service on loopback whose trending films are the given titles (rated, each with a
// backdrop served over TLS from the picture domain "localhost"), set up for the program's Trakt
// client through its environment. Kept here for the same reason as the provider.
class FakeTraktTop {
public:
    explicit FakeTraktTop(const QStringList& trendingFilms);
    ~FakeTraktTop();
    // Every request the service received.
    int requests() const;
    // Lets the started top lists trust the picture server's certificate; false before they exist.
    bool trustPictures() const;
    // The file that a top-list picture was stored in exists.
    static bool pictureStored(const QString& fileUrl);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace nuvaro::test
