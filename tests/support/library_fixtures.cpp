/*
 * Builds channels and sources for tests and puts them into a real library store. The fixture
 * writes its rows straight through SQL, sealing the private parts with the store's own vault, so
 * that reads through the store can open them. The keychain and the clock belong to the fixture and
 * are handed to each store it opens, so they carry over a reopen.
 */
#include "support/library_fixtures.h"

#include "base/errors.h"

namespace nuvaro::test {

LibraryChannel makeChannel(const QString& id, const QString& name, const QString& group, const QString& kind,
                           const QString& sourceId)
{
    LibraryChannel c;
    c.id = id;
    c.sourceId = sourceId;
    c.name = name;
    c.group = group;
    c.url = QStringLiteral("http://127.0.0.1/stream/") + id;
    c.kind = kind;
    return c;
}

Source makeSource(const QString& id, const QString& name)
{
    Source s;
    s.id = id;
    s.name = name;
    s.config = Json{{"type", "url"}, {"url", "http://127.0.0.1/list.m3u"}};
    return s;
}

std::optional<LibraryChannel> ListStream::next()
{
    // The counter advances on every call, including the one that reports the end or throws, so it
    // tells how often the stream was asked.
    const int i = pulled.fetch_add(1);
    // Checked before the end of the list, so a failure position equal to the number of entries
    // throws where the stream would otherwise have ended.
    if (i == failAt_)
        throw CodedError(failCode_);
    if (i >= entries_.size())
        return std::nullopt;
    return entries_[i];
}

// Spreads the entries over the groups in turn: with n = 5 and groups = 2 they fall into Group 0,
// 1, 0, 1, 0. groups must not be 0, because it is the divisor.
QList<LibraryChannel> generatedEntries(int n, const QString& sourceId, const QString& prefix, int groups)
{
    QList<LibraryChannel> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        LibraryChannel c = makeChannel(prefix + QString::number(i), QStringLiteral("Entry %1").arg(i),
                                       QStringLiteral("Group %1").arg(i % groups), QStringLiteral("live"), sourceId);
        out << c;
    }
    return out;
}

LibraryFixture::LibraryFixture(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) { reopen(); }

LibraryFixture::~LibraryFixture() = default;

void LibraryFixture::reopen()
{
    // The old store is let go before the next one is opened, so the two do not overlap.
    store_.reset();
    LibraryStore::OpenOptions options;
    options.keychain = &keychain_;
    options.clock = clock_;
    store_ = runTask(LibraryStore::open(options));
}

// The source is committed in its own transaction before its channels are written in a second one.
void LibraryFixture::insert(const Source& source, const QList<LibraryChannel>& channels)
{
    auto vault = store_->sharedVault();
    store_->database().runBlocking([&](SqlConnection& c) {
        SqlTransactionGuard tx(c);
        c.prepare("INSERT INTO sources(id,name,config) VALUES(?,?,?)")
            .bindAll(source.id, source.name,
                     vault->sealNow(toQString(source.config.dump()), QStringLiteral("source:") + source.id))
            .exec();
        tx.commit();
    });
    insertChannels(channels);
}

void LibraryFixture::insertChannels(const QList<LibraryChannel>& channels)
{
    auto vault = store_->sharedVault();
    store_->database().runBlocking([&](SqlConnection& c) {
        SqlTransactionGuard tx(c);
        SqlStatement st = c.prepare(
            "INSERT INTO channels(id,source_id,name,grp,tvg,secret,favorite,position_ms,seen_at,kind) "
            "VALUES(?,?,?,?,?,?,?,?,?,?)");
        for (const LibraryChannel& ch : channels) {
            // The sealing label contains the channel's id, so it has to be formed from the same id
            // that the row is stored under.
            const std::string record = LibraryStore::secretRecord(ch);
            st.bindAll(ch.id, ch.sourceId, ch.name, ch.group, ch.tvg,
                       vault->sealUtf8(QByteArray::fromStdString(record), (QStringLiteral("channel:") + ch.id).toUtf8()),
                       ch.favorite, ch.positionMs, ch.seenAt, ch.kind);
            st.exec();
            // Readies the one prepared statement for the next channel's values.
            st.reset();
        }
        tx.commit();
    });
}

QList<LibraryChannel> LibraryFixture::channels(const ChannelQuery& query) { return runTask(store_->channels(query)); }

QStringList LibraryFixture::ids(const ChannelQuery& query)
{
    QStringList out;
    for (const LibraryChannel& c : channels(query))
        out << c.id;
    return out;
}

// Reads the first column of the first row. Without a row it gives -1, which a query that yields -1
// itself cannot be told apart from.
qint64 LibraryFixture::scalar(const QString& sql)
{
    return store_->database().runBlocking([&](SqlConnection& c) {
        SqlStatement st = c.prepare(sql.toStdString());
        return st.step() ? st.int64(0) : qint64(-1);
    });
}

}  // namespace nuvaro::test
