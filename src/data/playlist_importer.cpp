/*
 * Brings a playlist file, a downloaded playlist or the lists of an Xtream server into the library.
 * import() turns either kind of source into a pull source of Channel entries: playlist entries are
 * parsed from a size-limited byte source, Xtream lists are converted on workers into a complete
 * vector first. ImportStream pulls those entries in runs, maps the runs to LibraryChannel on
 * threads of their own and hands the results to the store in source order. Progress counts go back
 * to the importing thread through its queue, and the final count is reported only after the store
 * has finished.
 */
#include "data/playlist_importer.h"

#include "base/async.h"
#include "base/sha256.h"
#include "data/catchup.h"
#include "data/library_store.h"
#include "data/title_key.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/m3u_parser.h"
#include "sourcekit/xtream_client.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

namespace nuvaro {

using namespace std::chrono_literals;

namespace {

// A response body handed on as a byte source of its own.
class BodySource final : public ByteSource {
public:
    // The response shares its body, while callers of download() take sole ownership of a source;
    // this forwards from one to the other.
    explicit BodySource(std::shared_ptr<ByteSource> body) : body_(std::move(body)) {}
    std::optional<QByteArray> next() override { return body_->next(); }
    void cancel() override { body_->cancel(); }

private:
    std::shared_ptr<ByteSource> body_;
};

// Passes chunks on until their sum would exceed the limit, then cancels the source and fails. A
// total of exactly the limit is accepted.
class LimitedSource final : public ByteSource {
public:
    LimitedSource(std::unique_ptr<ByteSource> source, qint64 max) : source_(std::move(source)), max_(max) {}

    std::optional<QByteArray> next() override
    {
        // The failure is permanent: a reader that calls again gets the same error instead of an
        // end that would make a cut file look complete.
        if (failed_)
            throw FormatError(QStringLiteral("too_large"));
        std::optional<QByteArray> chunk = source_->next();
        if (!chunk)
            return std::nullopt;
        // Comparing with the remaining room avoids an overflowing sum. With a limit of 100 and 90
        // taken, a chunk of 10 passes and one of 11 fails.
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

// QUrl keeps schemes in lower case, so an address written with HTTP passes as well.
bool isWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

}  // namespace

PlaylistImporter::PlaylistImporter(LibraryStore* store) : store_(store), http_(std::make_shared<HttpClient>())
{
    http_->setConnectTimeout(15s);
    http_->setReceiveTimeout(30s);
}

PlaylistImporter::~PlaylistImporter() { http_->close(); }

// Applied to the configured server and playlist addresses and to every redirect target, so one set
// of rules holds for each hop.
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
        // Redirect statuses must get past this check, because they are followed below rather than
        // by the client.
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
        // A relative Location is resolved against the address just asked: a bare /b stays on the
        // same host. The result then has to pass the full address check again.
        const QUrl target = validatedUrl(
            current.resolved(QUrl(QString::fromUtf8(*location).trimmed(), QUrl::TolerantMode)).toString(QUrl::FullyEncoded));
        // Moving from http to https is allowed; the reverse would continue a protected download in
        // the open.
        if (current.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
            throw FormatError(QStringLiteral("redirect_downgrade"));
        // redirects counts the hops already followed, so exactly maxRedirects hops are possible
        // and the next one fails.
        if (redirects + 1 > maxRedirects)
            throw FormatError(QStringLiteral("too_many_redirects"));
        current = target;
    }
}

std::unique_ptr<ByteSource> PlaylistImporter::limitBytes(std::unique_ptr<ByteSource> source, qint64 max)
{
    return std::make_unique<LimitedSource>(std::move(source), max);
}

// ---------------------------------------------------------------------------------------------
// Import

namespace {

// Attributes by which the Xtream branch passes its own facts through a plain Channel. Where they
// are present, identity(), mediaKind(), metadata() and libraryChannel() use them before looking at
// names, paths or groups.
const QString kAttrId = QStringLiteral("nuvaro-id");
const QString kAttrKind = QStringLiteral("nuvaro-kind");
const QString kAttrRef = QStringLiteral("nuvaro-ref");
const QString kAttrDetails = QStringLiteral("nuvaro-details");
const QString kLive = QStringLiteral("live");
const QString kVod = QStringLiteral("vod");
const QString kSeries = QStringLiteral("series");

bool isKind(const QString& text) { return text == kLive || text == kVod || text == kSeries; }

// Only ASCII digits count, and empty text fails, which also rejects objects without an id.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The text becomes the ending of a stream address, so only one to eight ASCII letters or digits
// pass: "mkv" does, "tar.gz" fails on its dot.
bool validExtension(const QString& text)
{
    if (text.isEmpty() || text.size() > 8)
        return false;
    for (QChar c : text)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

// A provider value as text; a missing member and JSON null are both absent.
std::optional<QString> jsonText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return textForm(*value);
}

// The path of an address as written, with the characters an address may not hold raw
// percent-encoded (UTF-8). Existing escapes stay exactly as they are.
QString writtenPath(const QString& address)
{
    // Works on the text instead of a QUrl, which could normalise the escapes. Without a colon the
    // whole text up to a question mark or hash is taken as the path.
    qsizetype colon = address.indexOf(u':');
    qsizetype i = colon < 0 ? 0 : colon + 1;
    if (address.mid(i, 2) == QLatin1String("//")) {
        i += 2;
        while (i < address.size() && address[i] != u'/' && address[i] != u'?' && address[i] != u'#')
            ++i;
    }
    qsizetype end = i;
    while (end < address.size() && address[end] != u'?' && address[end] != u'#')
        ++end;
    const QByteArray raw = address.mid(i, end - i).toUtf8();
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(raw.size());
    for (char ch : raw) {
        const auto c = uchar(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("-._~!$&'()*+,;=:@/%", c) != nullptr;
        // strchr also finds the terminating zero of its list, so a zero byte would count as
        // allowed without the second test.
        if (keep && c != 0) {
            out += char(c);
        } else {
            // Each byte of the UTF-8 form gets its own escape: a space becomes %20 and é becomes
            // %C3%A9.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return QString::fromLatin1(out);
}

// The attributes that details are read from, as a JSON object. Only the keys the reader takes
// are copied: an entry may carry many thousand attributes, and no other key changes the details.
// A short map is walked; a long one (which is indexed) is asked for each key the reader takes.
Json attributesAsJson(const TextMap& attributes)
{
    // Built once on first use; C++ guards the initialisation of a local static, which matters
    // because several mapping threads can arrive here together.
    static const QSet<QString> detailKeys = [] {
        QSet<QString> keys;
        for (const std::string_view key : MediaMetadata::mapKeys())
            keys.insert(QString::fromLatin1(key.data(), qsizetype(key.size())));
        return keys;
    }();
    Json object = Json::object();
    if (attributes.size() <= qsizetype(MediaMetadata::mapKeys().size())) {
        for (const auto& [key, value] : attributes)
            if (detailKeys.contains(key))
                object[toStd(key)] = toStd(value);
        return object;
    }
    for (const std::string_view key : MediaMetadata::mapKeys())
        if (const QString* value = attributes.find(QLatin1StringView(key.data(), qsizetype(key.size()))))
            object[std::string(key)] = toStd(*value);
    return object;
}

// Hands progress to the importing thread as queued calls; never waits for them.
class ProgressRelay {
public:
    // Remembers the context of the thread it is made on, so it has to be constructed on the thread
    // that should receive the progress.
    ProgressRelay(std::function<void(int)> callback)
        : callback_(callback ? std::make_shared<std::function<void(int)>>(std::move(callback)) : nullptr),
          context_(detail::threadContext())
    {
    }
    void post(int count) const
    {
        if (!callback_)
            return;
        auto callback = callback_;
        // The queued call holds its own reference to the callback and stays valid even if the
        // relay is gone when it runs.
        detail::postTo(context_.data(), [callback, count]() { (*callback)(count); });
    }
    // Resumes the awaiting coroutine from the same queue, after every progress call posted before.
    struct Drain {
        QPointer<QObject> context;
        // If the receiving context no longer exists, the coroutine goes on at once; a resume
        // posted to it could not arrive.
        bool await_ready() const noexcept { return context.isNull(); }
        void await_suspend(std::coroutine_handle<> h) const
        {
            detail::postTo(context.data(), [h]() { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    Drain drain() const { return Drain{context_}; }
    void call(int count) const
    {
        if (callback_)
            (*callback_)(count);
    }

private:
    std::shared_ptr<std::function<void(int)>> callback_;
    QPointer<QObject> context_;
};

// Entries already made (the Xtream branch), handed out one at a time and released as they go.
class ChannelList final : public PullSource<Channel> {
public:
    explicit ChannelList(std::vector<Channel> entries) : entries_(std::move(entries)) {}
    std::optional<Channel> next() override
    {
        // The flag is atomic so that cancel() may come from a thread other than the one pulling
        // entries.
        if (cancelled_.load() || pos_ >= entries_.size())
            return std::nullopt;
        std::optional<Channel> out(std::move(entries_[pos_]));
        ++pos_;
        // Swapping with an empty vector gives the memory back, which clear() need not do. pos_
        // then lies beyond the size of 0, so later calls still report the end.
        if (pos_ == entries_.size())
            std::vector<Channel>().swap(entries_);
        return out;
    }
    void cancel() override { cancelled_.store(true); }

private:
    std::vector<Channel> entries_;
    size_t pos_ = 0;
    std::atomic<bool> cancelled_{false};
};

// What the three Xtream lists add up to. keptKinds names film or series lists that could not be
// fetched and any non-empty list that gave no entry; import() passes it to the store.
struct XtreamBuild {
    std::vector<Channel> entries;
    QHash<QString, QString> posters;
    QSet<QString> keptKinds;
};

// A run of a provider list's objects, converted on its own worker: its entries in list order and
// the poster index of the run alone (each key holding the run's first picture).
struct ConvertedRun {
    std::vector<Channel> entries;
    QHash<QString, QString> posters;
};

// A long list is converted in at most this many runs at once, none shorter than kRunObjects
// objects, on all cores but one (the interface thread's): nothing else of the import runs while
// a list is converted, and the conversion scales with the cores (a film list of 100,000 took
// 1.75 s in one run, 0.7 s in seven and 0.4 s in fourteen).
constexpr qsizetype kMaxRuns = 16;
constexpr qsizetype kRunObjects = 4096;

// Converts the objects [begin, end) of one provider list into entries.
ConvertedRun convertRun(const QString& kind, const XtreamList& list, const QHash<QString, QString>& categories,
                        const XtreamUrls& urls, const std::function<bool()>& isCurrent, qsizetype begin, qsizetype end)
{
    const bool live = kind == kLive;
    const bool series = kind == kSeries;
    const char* idKey = series ? "series_id" : "stream_id";
    ConvertedRun run;
    run.entries.reserve(size_t(end - begin));
    QElapsedTimer watch;
    watch.start();
    for (qsizetype i = begin; i < end; ++i) {
        // Asking at most about every 5 ms keeps the test cheap for long lists. Runs are converted
        // in parallel, so isCurrent is called from several threads and must bear simultaneous
        // calls.
        if (watch.elapsed() > 5) {
            if (isCurrent && !isCurrent())
                throw FormatError(QStringLiteral("cancelled_import"));
            watch.restart();
        }
        const Json object = list.object(i);
        const QString id = jsonText(object, idKey).value_or(QString());
        // The id goes into addresses and into the entry's identity, so an object with anything but
        // digits is skipped.
        if (!allDigits(id))
            continue;
        const QString name = jsonText(object, "name").value_or(QString());
        // A live channel is kept without a name; a film or series is not.
        if (!live && name.isEmpty())
            continue;
        const QString extension = jsonText(object, "container_extension").value_or(QStringLiteral("mp4"));

        const Json* icon = member(object, "stream_icon");
        if (icon && icon->is_null())
            icon = nullptr;
        const Json* cover = member(object, "cover");
        if (cover && cover->is_null())
            cover = nullptr;
        // JSON null was turned into absent above, so a null stream_icon still lets the cover be
        // used.
        const Json* picture = icon ? icon : cover;

        if (!live && picture) {
            if (const std::optional<QString> image = MediaMetadata::image(*picture)) {
                const TitleKey key = titleKey(name);
                // Titles whose key has three characters or fewer do not enter the index, so
                // borrowedImage() finds nothing for them.
                if (key.key.size() > 3) {
                    const QString base = kind + u':' + key.key + u':';
                    // A picture is filed under kind, title key and year, and again with the year
                    // left empty: for year 1999 the keys end in ":1999" and ":". The first picture
                    // of a title in any year thus serves entries whose own year has none. Without
                    // a year both keys are the same, and the second insertion is skipped.
                    const QString withYear = base + (key.year ? QString::number(*key.year) : QString());
                    if (!run.posters.contains(withYear))
                        run.posters.insert(withYear, *image);
                    if (!run.posters.contains(base))
                        run.posters.insert(base, *image);
                }
            }
        }

        // A series has no single stream, so its address merely carries the id under the program's
        // own scheme; live channels and films get a real stream address.
        QUrl address;
        if (live)
            address = urls.stream(kLive, id, QStringLiteral("ts"));
        else if (series)
            address = QUrl(QStringLiteral("nuvaro://series/") + id);
        else
            address = urls.stream(QStringLiteral("movie"), id, validExtension(extension) ? extension : QStringLiteral("mp4"));

        std::optional<QString> tvgId;
        if (live)
            tvgId = jsonText(object, "epg_channel_id");
        std::optional<QString> logo;
        if (picture)
            logo = textForm(*picture);

        TextMap attributes;
        // Live id 5 gives "xtream:5" and film id 5 gives "xtream:vod:5", so equal numbers in
        // different lists do not become one entry. Stored ids are hashed from this text, so
        // changing its form changes them all.
        attributes.set(kAttrId, live ? QStringLiteral("xtream:") + id : QStringLiteral("xtream:") + kind + u':' + id);
        attributes.set(kAttrKind, kind);
        if (live) {
            if (const std::optional<CatchupInfo> catchup = CatchupInfo::fromXtream(object))
                attributes.set(kAttrRef, catchup->ref());
        } else {
            attributes.set(kAttrRef, id);
            // Attributes hold text only, so the details travel as JSON, which metadata() parses
            // again for the library entry.
            attributes.set(kAttrDetails, toQString(MediaMetadata::fromMap(object).toJson().dump()));
        }

        std::optional<QString> group;
        if (const std::optional<QString> category = jsonText(object, "category_id")) {
            const auto it = categories.constFind(*category);
            // An unknown category leaves the group absent; the entry itself is kept.
            if (it != categories.constEnd())
                group = *it;
        }
        run.entries.emplace_back(name, address, tvgId, logo, group, std::move(attributes));
    }
    return run;
}

QHash<QString, QString> categoryNames(const XtreamList& list)
{
    QHash<QString, QString> names;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Json object = list.object(i);
        const std::optional<QString> id = jsonText(object, "category_id");
        if (!id)
            continue;
        // When an id occurs twice the later name replaces the earlier one. An empty list, as after
        // a failed request, gives an empty map and entries without groups.
        names.insert(*id, jsonText(object, "category_name").value_or(QString()));
    }
    return names;
}

// Turns one provider list into entries appended to the build (on a worker); returns how many it
// made. A long list is cut into runs converted at once on threads of their own; their entries
// are joined in list order, and their poster indexes in the same order, each key keeping the
// first picture: the same entries and index a single pass in list order makes.
qsizetype convertList(const QString& kind, const XtreamList& list, const XtreamList& categoryList,
                      const XtreamUrls& urls, const std::function<bool()>& isCurrent, XtreamBuild& build)
{
    const QHash<QString, QString> categories = categoryNames(categoryList);
    const qsizetype total = list.size();
    // For 100,000 objects on 8 cores, 24 full runs would fit but 7 threads are free, so count is 7
    // and step 14,286; the last run takes the remaining 14,284. The lower bound of 1 covers short
    // lists and a single core.
    const qsizetype count = std::clamp<qsizetype>(
        std::min<qsizetype>(total / kRunObjects, QThread::idealThreadCount() - 1), 1, kMaxRuns);
    const qsizetype step = std::max<qsizetype>(1, (total + count - 1) / count);
    std::vector<ConvertedRun> runs(static_cast<size_t>(count));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
    const auto convert = [&](qsizetype at) {
        try {
            // Because step is rounded up, both ends are capped at total, so a late run can be
            // short or empty but never reach past the list.
            const qsizetype begin = std::min(total, at * step);
            runs[size_t(at)] = convertRun(kind, list, categories, urls, isCurrent, begin, std::min(total, begin + step));
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is stored.
            // Each run writes only its own slot in both vectors, which makes a lock unnecessary.
            failures[size_t(at)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (qsizetype at = 1; at < count; ++at)
        threads.emplace_back(convert, at);
    // The first run uses the calling worker itself, so one thread fewer is started. All threads
    // are joined before a failure is rethrown, since they refer to locals of this function.
    convert(0);
    for (std::thread& thread : threads)
        thread.join();
    // The failure of the earliest run is the one a single pass would have met first.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    qsizetype made = 0;
    build.entries.reserve(build.entries.size() + size_t(total));
    for (ConvertedRun& run : runs) {
        made += qsizetype(run.entries.size());
        build.entries.insert(build.entries.end(), std::make_move_iterator(run.entries.begin()),
                             std::make_move_iterator(run.entries.end()));
        // Each run is released as soon as it is joined, so the list is not held twice until the
        // loop ends.
        std::vector<Channel>().swap(run.entries);
        for (auto it = run.posters.constBegin(); it != run.posters.constEnd(); ++it)
            if (!build.posters.contains(it.key()))
                build.posters.insert(it.key(), it.value());
        run.posters = {};
    }
    return made;
}

}  // namespace

// A missing member and one that is not a string fail alike, with a code that does not repeat the
// value. Empty text passes here; for addresses validatedUrl() then rejects it.
QString PlaylistImporter::configText(const Json& config, const char* key)
{
    const Json* value = member(config, key);
    if (!value || !value->is_string())
        throw CodedError(QStringLiteral("invalid_source_config"));
    return toQString(value->get<std::string>());
}

QString PlaylistImporter::mediaKind(const Channel& channel)
{
    // An attribute with an unknown kind is ignored, and the path and group decide as for an entry
    // without one.
    if (const QString* kind = channel.attributes().find(kAttrKind); kind && isKind(*kind))
        return *kind;
    const QString path = channel.url().path();
    // Only the first non-empty segment counts: /movie/a/b/5.mp4 is a film, while /x/movie/5.mp4
    // falls through to the group test.
    for (const QStringView segment : QStringView(path).split(u'/')) {
        if (segment.isEmpty())
            continue;
        const QString first = segment.toString().toLower();
        if (first == QLatin1String("movie"))
            return kVod;
        if (first == kSeries)
            return kSeries;
        if (first == kLive)
            return kLive;
        break;
    }
    // The comparison is on lower case, so a group named "[VOD] Action" marks a film. An entry
    // without any sign is taken as live.
    const QString group = channel.groupTitle().value_or(QString()).toLower();
    if (group.contains(QLatin1String("[series]")))
        return kSeries;
    if (group.contains(QLatin1String("[vod]")))
        return kVod;
    return kLive;
}

// Details written by the Xtream branch win; if they do not parse, the record is empty and the
// other attributes are not tried. An exception also gives an empty record, so poor details never
// cost the entry itself.
MediaMetadata PlaylistImporter::metadata(const Channel& channel)
{
    try {
        if (const QString* details = channel.attributes().find(kAttrDetails)) {
            const std::optional<Json> json = parseJson(details->toUtf8());
            return json ? MediaMetadata::fromMap(*json) : MediaMetadata();
        }
        return MediaMetadata::fromMap(attributesAsJson(channel.attributes()));
    } catch (...) {
        return MediaMetadata();
    }
}

// The text that libraryChannel() hashes into the stored id, so a change to its form gives existing
// entries new ids. A tvg id is joined with the name because several entries can share it. The last
// form leaves out host and query: an entry keeps its identity when only those change.
QString PlaylistImporter::identity(const Channel& channel)
{
    if (const QString* id = channel.attributes().find(kAttrId))
        return *id;
    if (channel.tvgId() && !channel.tvgId()->isEmpty())
        return *channel.tvgId() + u':' + channel.name();
    return channel.name() + u':' + writtenPath(channel.addressText());
}

std::optional<QString> PlaylistImporter::borrowedImage(const QHash<QString, QString>& posters, const Channel& channel)
{
    if (posters.isEmpty())
        return std::nullopt;
    // Index keys begin with the kind, so an entry without the kind attribute has nothing to look
    // up, and live channels are never indexed.
    const QString* kind = channel.attributes().find(kAttrKind);
    if (!kind || *kind == kLive)
        return std::nullopt;
    const TitleKey key = titleKey(channel.name());
    const QString base = *kind + u':' + key.key + u':';
    auto it = posters.constFind(base + (key.year ? QString::number(*key.year) : QString()));
    // The exact year is preferred; if it is unknown to the index, the key without a year supplies
    // the first picture found for the title.
    if (it == posters.constEnd())
        it = posters.constFind(base);
    if (it == posters.constEnd())
        return std::nullopt;
    return *it;
}

// Runs on several mapping threads at once, so it and its helpers must change no shared state.
LibraryChannel PlaylistImporter::libraryChannel(const QString& sourceId, const Channel& channel,
                                                const QHash<QString, QString>& posters)
{
    LibraryChannel out;
    // The source id is part of the hash, so the same entry in two sources gets two ids.
    out.id = sha256Hex(sourceId + u':' + identity(channel));
    out.sourceId = sourceId;
    out.name = channel.name();
    out.group = channel.groupTitle().value_or(QString());
    out.url = channel.url().toString(QUrl::FullyEncoded);
    out.tvg = channel.tvgId();
    // An empty logo counts as none, which lets a picture of the same title stand in.
    if (channel.logo() && !channel.logo()->isEmpty())
        out.logo = channel.logo();
    else
        out.logo = borrowedImage(posters, channel);
    out.metadata = metadata(channel);
    out.kind = mediaKind(channel);
    if (const QString* ref = channel.attributes().find(kAttrRef))
        out.ref = *ref;
    else if (const std::optional<CatchupInfo> catchup = CatchupInfo::fromM3u(channel.attributes()))
        out.ref = catchup->ref();
    for (const auto& [name, value] : channel.headers())
        out.headers.insert(name, value);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The entry stream

ImportStream::ImportStream(QString sourceId, std::unique_ptr<PullSource<Channel>> entries,
                           QHash<QString, QString> posters, std::function<void(int)> onCount, int limit)
    : sourceId_(std::move(sourceId)), entries_(std::move(entries)), posters_(std::move(posters)),
      onCount_(std::move(onCount)), limit_(limit)
{
}

ImportStream::~ImportStream()
{
    // The mapping threads read the source id and the posters: they end before either goes.
    for (Run& run : runs_)
        if (run.mapping.valid())
            run.mapping.wait();
}

// Hands out the current run to its end, then throws that run's failure if it has one, and only
// then turns to the next run. Consumers therefore get the entries before a failure first. failure_
// is not cleared, so calling again throws the same error.
std::optional<LibraryChannel> ImportStream::next()
{
    for (;;) {
        if (handedOut_ < current_.size())
            return std::move(current_[handedOut_++]);
        if (failure_)
            std::rethrow_exception(failure_);
        // Topped up before a run is taken, so later runs are being mapped while the consumer works
        // through this one.
        readAhead();
        if (runs_.empty())
            return std::nullopt;
        Run run = std::move(runs_.front());
        runs_.pop_front();
        runBytes_ -= run.bytes;
        Mapped mapped;
        try {
            // A run whose reading failed before its first entry, or whose thread could not start,
            // has no mapping to wait for.
            if (run.mapping.valid())
                mapped = run.mapping.get();
        } catch (...) {
            mapped.failure = std::current_exception();
        }
        current_ = std::move(mapped.entries);
        handedOut_ = 0;
        // A mapping failure concerns an entry already read, so it comes before the read failure
        // that ended the run.
        failure_ = mapped.failure ? mapped.failure : run.readFailure;
    }
}

void ImportStream::cancel() { entries_->cancel(); }

// Reads runs until `mappingRuns` are being mapped or the entries ended, each run's mapping started
// as soon as it is read.
void ImportStream::readAhead()
{
    // The byte limit is tested before a run is read, so the total can exceed it by about one run.
    // It bounds memory when entries are unusually large and the count of runs alone would not.
    while (!readEnded_ && runs_.size() < size_t(mappingRuns) && runBytes_ < bytesInFlight) {
        Run run;
        std::vector<Channel> read;
        read.reserve(size_t(runEntries));
        try {
            // run.bytes starts at 0, so even an entry larger than the run's share is read, and
            // reading always moves forward.
            while (read.size() < size_t(runEntries) && run.bytes < bytesInFlight / mappingRuns) {
                std::optional<Channel> entry = entries_->next();
                if (!entry) {
                    readEnded_ = true;
                    break;
                }
                // Skipped before counting, so such entries use up neither the limit nor the
                // progress steps.
                if (entry->requiresDrm())
                    continue;
                const int count = count_.load() + 1;
                // Entry number limit_ is still accepted; the one after it cancels the source and
                // ends the stream with an error.
                if (count > limit_) {
                    entries_->cancel();
                    throw FormatError(QStringLiteral("too_many_channels"));
                }
                count_.store(count);
                if (onCount_ && count % PlaylistImporter::progressStep == 0)
                    onCount_(count);
                run.bytes += entry->footprint();
                // Entries may share one base map, whose size is added once for consecutive entries
                // instead of each time. Holding the pointer in countedBase_ also keeps its address
                // from being reused by another map and mistaken for this one.
                if (const std::shared_ptr<const TextMap>& base = entry->attributes().base(); base && base != countedBase_) {
                    run.bytes += base->footprint();
                    countedBase_ = base;
                }
                read.push_back(std::move(*entry));
            }
        } catch (...) {
            // The failure stays with the run, so entries read before it are still mapped and
            // handed out.
            run.readFailure = std::current_exception();
            readEnded_ = true;
        }
        // The source ended exactly at a run boundary, so there is nothing to queue.
        if (read.empty() && !run.readFailure)
            return;
        if (!read.empty()) {
            try {
                // The task uses this object, which is why the destructor waits for each valid
                // mapping.
                run.mapping = std::async(std::launch::async,
                                         [this, read = std::move(read)]() mutable { return map(std::move(read)); });
            } catch (...) {
                // No thread to map on: the failure takes the run's place.
                run.readFailure = std::current_exception();
                readEnded_ = true;
            }
        }
        runBytes_ += run.bytes;
        runs_.push_back(std::move(run));
    }
}

// Reads only the source id and the posters, which do not change while runs are mapped, so runs
// need no lock between them. Entries finished before a failure are returned along with it.
ImportStream::Mapped ImportStream::map(std::vector<Channel> entries) const
{
    Mapped out;
    try {
        out.entries.reserve(entries.size());
        for (const Channel& entry : entries)
            out.entries.push_back(PlaylistImporter::libraryChannel(sourceId_, entry, posters_));
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

QCoro::Task<> PlaylistImporter::import(Source source, ImportOptions options)
{
    // Made before the first wait, while still on the caller's thread, because that is the thread
    // progress is sent to.
    const ProgressRelay progress(std::move(options.onProgress));
    const std::function<bool()> isCurrent = options.isCurrent;
    std::unique_ptr<PullSource<Channel>> entries;
    QHash<QString, QString> posters;
    QSet<QString> keptKinds;

    const Json* type = member(source.config, "type");
    if (type && type->is_string() && type->get<std::string>() == "xtream") {
        const QUrl server = validatedUrl(configText(source.config, "server"));
        XtreamCredentials credentials(
            {server, configText(source.config, "username"), configText(source.config, "password")});
        XtreamClient client(std::move(credentials), http_);
        XtreamBuild build;
        for (const QString& kind : {kLive, kVod, kSeries}) {
            XtreamList categories;
            try {
                auto listing = client.list(QStringLiteral("get_") + XtreamClient::kind(kind) + QStringLiteral("_categories"));
                categories = co_await listing;
            } catch (...) {
                // Without categories the kind's entries have no group.
            }

            XtreamList streams;
            const QString action = kind == kLive ? QStringLiteral("get_live_streams")
                                   : kind == kVod ? QStringLiteral("get_vod_streams")
                                                  : QStringLiteral("get_series");
            // A failing live list ends the whole import. A failing film or series list only marks
            // its kind as kept, and the other kinds go on.
            if (kind == kLive) {
                auto listing = client.list(action);
                streams = co_await listing;
            } else {
                try {
                    auto listing = client.list(action);
                    streams = co_await listing;
                } catch (...) {
                    build.keptKinds.insert(kind);
                    continue;
                }
            }
            // Tested on the raw list sizes before conversion, so an oversized list costs no
            // conversion work; objects that would later be skipped count too.
            if (qint64(build.entries.size()) + streams.size() > maxEntries)
                throw FormatError(QStringLiteral("too_many_channels"));

            // Decoding and converting hundreds of thousands of objects stays off this thread.
            const XtreamUrls& urls = client.urls();
            // The job refers to locals of this coroutine, which stay alive because it remains
            // suspended until the job is done.
            auto converting = runOnWorker([&]() { return convertList(kind, streams, categories, urls, isCurrent, build); });
            const qsizetype made = co_await converting;
            // Objects without a single usable entry point to a bad reply, so the kind is marked as
            // kept. A truly empty list is accepted as the answer.
            if (!streams.isEmpty() && made == 0)
                build.keptKinds.insert(kind);
        }
        entries = std::make_unique<ChannelList>(std::move(build.entries));
        posters = std::move(build.posters);
        keptKinds = std::move(build.keptKinds);
    } else {
        std::unique_ptr<ByteSource> bytes = std::move(options.file);
        // A file handed in takes precedence, and the configured address is then not even read.
        if (!bytes) {
            auto downloading = download(validatedUrl(configText(source.config, "url")));
            bytes = co_await downloading;
        }
        entries = M3uParser().parse(limitBytes(std::move(bytes)));
    }

    // Made before source is moved into replace(), since it copies the id. It is shared so that its
    // count can still be read after the store has finished.
    auto stream = std::make_shared<ImportStream>(source.id, std::move(entries), std::move(posters),
                                                 [progress](int count) { progress.post(count); });
    auto replacing = store_->replace(std::move(source), stream, isCurrent, std::move(keptKinds));
    co_await replacing;
    // The final count comes after every count posted from the pipeline.
    co_await progress.drain();
    // Reports the exact total, which the stepped counts usually miss. A failed import throws
    // earlier and never gets here.
    progress.call(stream->count());
}

}  // namespace nuvaro
