/*
 * Feeds the guide grid from the guide database, page by page as the view reads rows. reload()
 * counts the channels that match the window and filters and sets the row count; a row read then
 * goes through rowData() to page(), which starts a load when the page is not cached, and
 * pageFinished() has the rows read again. A generation number raised by reload() shuts out answers
 * for older windows. Details, archive playback, import and update are coroutines that check after
 * a wait whether the page still exists and was not disposed. The first load needs both start() and
 * a store, in either order.
 */
#include "features/guide/guide_page_state.h"

#include "base/clock.h"
#include "data/library_store.h"
#include "data/picked_copy.h"
#include "features/guide/guide_actions.h"
#include "features/guide/guide_dates.h"
#include "features/shell/opening_content.h"
#include "features/ui/navigator.h"
#include "platform/file_picker.h"
#include "sourcekit/iptv_exception.h"

#include <QDateTime>
#include <QDir>
#include <QMetaObject>
#include <QUrl>

namespace nuvaro {

namespace {

const char* const kDetailsDialog = "qrc:/Nuvaro/GuideProgrammeDialog.qml";

}  // namespace

// ---- rows

GuideRowsModel::GuideRowsModel(GuidePageState* state) : QAbstractListModel(state), state_(state) {}

int GuideRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant GuideRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count_)
        return {};
    return state_->rowData(index.row(), role);
}

QHash<int, QByteArray> GuideRowsModel::roleNames() const
{
    return {{StatusRole, "status"},
            {ChannelIdRole, "channelId"},
            {NameRole, "name"},
            {BlocksRole, "blocks"},
            {HasProgrammesRole, "hasProgrammes"}};
}

// Inserts or removes only the difference at the end, then reports the remaining rows as changed,
// since the same row number may now stand for another channel. Going from 100 to 80 removes rows
// 80 to 99 and refreshes 0 to 79. The clamp keeps a 64-bit count within the model's int range.
void GuideRowsModel::setCount(qint64 count)
{
    const int wanted = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    if (wanted > count_) {
        beginInsertRows({}, count_, wanted - 1);
        count_ = wanted;
        endInsertRows();
    } else if (wanted < count_) {
        beginRemoveRows({}, wanted, count_ - 1);
        count_ = wanted;
        endRemoveRows();
    }
    if (count_ > 0)
        emit dataChanged(index(0), index(count_ - 1));
}

void GuideRowsModel::rowsChanged(int first, int last)
{
    // Callers pass whole pages, and the last page can reach past the end of the list. With no
    // rows, last becomes -1 and no signal is sent.
    first = std::max(first, 0);
    last = std::min(last, count_ - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last));
}

// ---- state

GuidePageState::GuidePageState(QObject* parent)
    : QObject(parent), clock_(Clock::system()), rows_(new GuideRowsModel(this))
{
    start_ = roundedNow(clock_->nowMs());
}

GuidePageState::~GuidePageState() = default;

LibraryStore* GuidePageState::store() const
{
    return store_.data();
}

QObject* GuidePageState::storeObject() const
{
    return store_.data();
}

void GuidePageState::setStoreObject(QObject* store)
{
    // An object of another type casts to null and so clears the store.
    auto* library = qobject_cast<LibraryStore*>(store);
    if (store_ == library)
        return;
    store_ = library;
    // The guide store was built on the old store's database; epg() makes a new one when next
    // asked.
    epg_.reset();
    emit storeChanged();
    // A page made before its store was handed to it sets itself up now.
    if (startAsked_)
        start();
}

void GuidePageState::setView(QQuickItem* view)
{
    if (view_ == view)
        return;
    view_ = view;
    emit viewChanged();
}

void GuidePageState::setLanguage(const QString& language)
{
    if (language_ == language)
        return;
    language_ = language;
    emit languageChanged();
    // The date, the axis labels and the times inside the blocks are formatted in this language, so
    // both the window and the rows have to be read again.
    emit windowChanged();
    rows_->rowsChanged(0, rows_->rowCount() - 1);
}

void GuidePageState::setClock(std::shared_ptr<Clock> clock)
{
    clock_ = clock ? std::move(clock) : Clock::system();
    // The guide store holds the clock it was made with, so it is dropped along with it. The window
    // moves to the new clock's half hour, but nothing is reloaded here.
    epg_.reset();
    start_ = roundedNow(clock_->nowMs());
    emit windowChanged();
}

qint64 GuidePageState::nowMs() const
{
    return clock_->nowMs();
}

// Made on first use and kept until the store or clock changes; null without a store. Coroutines
// hold their own shared copy, which keeps the object alive if the page drops it or goes away
// during a wait.
std::shared_ptr<EpgStore> GuidePageState::epg()
{
    if (!epg_ && store_)
        epg_ = std::make_shared<EpgStore>(store_->database(), clock_);
    return epg_;
}

QString GuidePageState::dateText() const
{
    return guide_dates::date(start_, language_);
}

QStringList GuidePageState::axisLabels() const
{
    QStringList labels;
    // Six labels half an hour apart: a window starting at 14:00 gets 14:00, 14:30 and so on up to
    // 16:30.
    for (int i = 0; i < 6; ++i)
        labels.append(guide_dates::time(start_ + qint64(i) * 30 * 60'000, language_));
    return labels;
}

GuidePageState::Body GuidePageState::body() const
{
    // Loading comes first because the counts still belong to the previous load. NoResults means
    // that the guide has programmes but no channel matches; Empty means that it has no programmes
    // at all.
    if (loading_)
        return Loading;
    if (channelCount_ > 0 && programmeCount_ > 0)
        return Grid;
    return programmeCount_ > 0 ? NoResults : Empty;
}

void GuidePageState::setLoading(bool on)
{
    if (loading_ != on) {
        loading_ = on;
        emit changed();
    }
}

void GuidePageState::setBusy(bool on)
{
    if (busy_ != on) {
        busy_ = on;
        emit changed();
    }
}

void GuidePageState::setError(bool on)
{
    if (error_ != on) {
        error_ = on;
        emit changed();
    }
}

// ---- rules

qint64 GuidePageState::roundedNow(qint64 nowMs)
{
    // Rounds down to the half hour in local time: 14:47 becomes 14:30 and 14:10 becomes 14:00.
    // Rounding the milliseconds instead would miss the local half hour in zones with a
    // quarter-hour offset.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(nowMs);
    const QTime t = local.time();
    return QDateTime(local.date(), QTime(t.hour(), t.minute() < 30 ? 0 : 30)).toMSecsSinceEpoch();
}

// Cuts the programme to the window and scales it to the axis. In a window from 12:00 to 15:00, a
// programme from 11:30 to 12:30 starts at 0 and ends at a sixth of kAxisWidth. One that lies
// wholly outside, or has no length, gives none.
std::optional<GuidePageState::Block> GuidePageState::blockGeometry(qint64 windowStart, qint64 windowEnd, qint64 start,
                                                                   qint64 stop)
{
    const double length = double(windowEnd - windowStart);
    if (length <= 0)
        return std::nullopt;
    const double left = double(std::max<qint64>(start - windowStart, 0)) / length * kAxisWidth;
    const double right = double(std::min<qint64>(stop - windowStart, windowEnd - windowStart)) / length * kAxisWidth;
    if (right <= left)
        return std::nullopt;
    // One unit is left free on each side so that neighbours do not touch. A very short programme
    // keeps a width of at least 1; the last value is the right edge before this trimming.
    return Block{left + 1, std::max(right - left - 2, 1.0), right};
}

XmltvCompression GuidePageState::compressionFor(const QString& path)
{
    // Only the ending of the name counts, in any case: "guide.xml.GZ" is gzip. Other names are
    // taken as uncompressed.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".gz")))
        return XmltvCompression::gzip;
    if (lower.endsWith(QLatin1String(".zip")))
        return XmltvCompression::zip;
    return XmltvCompression::none;
}

bool GuidePageState::stale(std::optional<qint64> lastImportMs, qint64 nowMs)
{
    // A guide that was never imported is stale; one aged exactly kStaleMs is not yet.
    return !lastImportMs || nowMs - *lastImportMs > kStaleMs;
}

// ---- lifecycle and the window

void GuidePageState::start()
{
    // Remembers a call made before the store was there; setStoreObject() then calls again.
    // started_ lets the rest run only once.
    startAsked_ = true;
    if (started_ || disposed_ || !store_)
        return;
    started_ = true;
    start_ = roundedNow(nowMs());
    emit windowChanged();
    QPointer<GuidePageState> self(this);
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would vanish with the temporary lambda at the first wait.
    [](QPointer<GuidePageState> self) -> QCoro::Task<> {
        co_await self->reload();
        if (self && !self->disposed_)
            co_await self->autoIfStale();
    }(self);
}

void GuidePageState::dispose()
{
    // The object lives on, and running coroutines see this flag when they resume. Later row reads
    // return empty values and start no load.
    disposed_ = true;
    cache_.clear();
    offer_.reset();
}

void GuidePageState::move(int hours)
{
    if (disposed_)
        return;
    // Zero means back to the present and not "stay"; other values shift the window by whole hours,
    // backwards when negative.
    if (hours == 0)
        start_ = roundedNow(nowMs());
    else
        start_ += qint64(hours) * 3'600'000;
    emit windowChanged();
    reload();
}

void GuidePageState::submitFilters(const QString& nameFilter, const QString& titleFilter)
{
    if (disposed_)
        return;
    nameFilter_ = nameFilter;
    titleFilter_ = titleFilter;
    reload();
}

QCoro::Task<> GuidePageState::reload()
{
    QPointer<GuidePageState> self(this);
    // With two quick moves the loads might be numbered 5 and 6. When 5 resumes it finds 6 and
    // leaves without touching counts or flags; load 6 clears loading_ itself.
    const int generation = ++generation_;
    cache_.clear();
    loading_ = true;
    error_ = false;
    emit changed();
    std::shared_ptr<EpgStore> epg = this->epg();
    // Window and filters are copied before the first wait, because move() or submitFilters() may
    // change the members while the counts are being read.
    const qint64 start = start_;
    const qint64 end = windowEnd();
    const QString name = nameFilter_;
    const QString title = titleFilter_;
    bool failed = false;
    qint64 count = 0;
    qint64 total = 0;
    try {
        if (!epg)
            throw CodedError(QStringLiteral("no_store"));
        count = co_await epg->channelCount(start, title, name, end);
        total = co_await epg->programmeCount();
    } catch (...) {
        failed = true;
    }
    if (!self || self->disposed_ || self->generation_ != generation)
        co_return;
    if (failed) {
        // The counts keep their values; the rows ask again under the current window and filters.
        loading_ = false;
        error_ = true;
        rows_->rowsChanged(0, rows_->rowCount() - 1);
        emit changed();
        co_return;
    }
    channelCount_ = count;
    programmeCount_ = total;
    loading_ = false;
    rows_->setCount(count);
    emit changed();
    emit rowsReloaded();
}

// ---- the page cache

std::shared_ptr<GuidePageState::Page> GuidePageState::page(int row)
{
    // The cache is ordered from least to most recently used: a hit moves to the end, so
    // removeFirst() below drops the page unused for longest.
    const int number = row / kPageSize;
    for (qsizetype i = 0; i < cache_.size(); ++i) {
        if (cache_[i]->number == number) {
            std::shared_ptr<Page> hit = cache_[i];
            cache_.removeAt(i);
            cache_.append(hit);
            return hit;
        }
    }
    auto entry = std::make_shared<Page>();
    entry->number = number;
    entry->generation = generation_;
    // The entry is cached before its load starts, so reads of other rows on the same page find it
    // and do not start a second load.
    cache_.append(entry);
    while (cache_.size() > kMaxPages)
        cache_.removeFirst();
    ++pageLoads_;
    loadPage(entry, start_, windowEnd(), titleFilter_, nameFilter_);
    return entry;
}

QCoro::Task<> GuidePageState::loadPage(std::shared_ptr<Page> entry, qint64 start, qint64 end, QString title,
                                       QString name)
{
    // The result is written into the shared entry, which this coroutine keeps alive even if the
    // cache has dropped it meanwhile.
    QPointer<GuidePageState> self(this);
    std::shared_ptr<EpgStore> epg = this->epg();
    try {
        if (!epg)
            throw CodedError(QStringLiteral("no_store"));
        entry->channels = co_await epg->channelPage(start, qint64(entry->number) * kPageSize, title, name, end);
        entry->status = GuideRowsModel::Ready;
    } catch (...) {
        // A failed page stays in the cache with this status, so repeated reads do not repeat the
        // query; it is tried again after a reload or once it has been pushed out.
        entry->status = GuideRowsModel::Failed;
    }
    if (!self)
        co_return;
    // Told from the event loop: the page may have been asked for from inside a model read.
    QMetaObject::invokeMethod(
        this, [this, entry]() { pageFinished(entry); }, Qt::QueuedConnection);
}

void GuidePageState::pageFinished(std::shared_ptr<Page> entry)
{
    // A page asked for before the latest reload() holds channels of another window or filter, so
    // its rows are not announced.
    if (disposed_ || entry->generation != generation_)
        return;
    const int first = entry->number * kPageSize;
    rows_->rowsChanged(first, first + kPageSize - 1);
}

QList<int> GuidePageState::cachedPages() const
{
    QList<int> out;
    for (const auto& entry : cache_)
        out.append(entry->number);
    return out;
}

QVariant GuidePageState::rowData(int row, int role)
{
    if (disposed_)
        return {};
    // Reading a row can start a database load. If a page held 50 rows, row 120 would be slot 20 of
    // page 2.
    std::shared_ptr<Page> entry = page(row);
    const int slot = row % kPageSize;
    GuideRowsModel::Status status = entry->status;
    // The page can come back shorter than the row count promised. Such a row is reported as
    // pending, which also keeps at(slot) below within the list.
    if (status == GuideRowsModel::Ready && entry->channels.size() <= slot)
        status = GuideRowsModel::Pending;
    if (role == GuideRowsModel::StatusRole)
        return int(status);
    // Blocks stays a list even without data, so a view can go over it; the other roles give an
    // empty string.
    if (status != GuideRowsModel::Ready)
        return role == GuideRowsModel::BlocksRole ? QVariant(QVariantList()) : QVariant(QString());
    const GuideChannel& channel = entry->channels.at(slot);
    switch (role) {
    case GuideRowsModel::ChannelIdRole:
        return channel.id;
    case GuideRowsModel::NameRole:
        return channel.name;
    case GuideRowsModel::HasProgrammesRole:
        return !channel.programmes.isEmpty();
    case GuideRowsModel::BlocksRole: {
        QVariantList blocks;
        const qint64 windowEnd = this->windowEnd();
        for (int i = 0; i < channel.programmes.size(); ++i) {
            const EpgProgramme& p = channel.programmes.at(i);
            const std::optional<Block> geometry = blockGeometry(start_, windowEnd, p.start, p.stop);
            if (!geometry)
                continue;
            // The index is the place in the channel's full programme list, not among the blocks,
            // since programmes outside the window are skipped. openDetails() takes this number
            // back.
            blocks.append(QVariantMap{{QStringLiteral("index"), i},
                                      {QStringLiteral("x"), geometry->x},
                                      {QStringLiteral("width"), geometry->width},
                                      {QStringLiteral("title"), p.title},
                                      {QStringLiteral("times"), guide_dates::span(p.start, p.stop, language_)}});
        }
        return blocks;
    }
    default:
        return {};
    }
}

// ---- details and catch-up

void GuidePageState::openDetails(int row, int programme)
{
    if (disposed_ || row < 0 || row >= rows_->rowCount())
        return;
    const int number = row / kPageSize;
    const int slot = row % kPageSize;
    // Looks only at pages already in the cache and starts no load; when the row's page is still
    // loading, failed or was dropped, the call does nothing.
    for (const auto& entry : cache_) {
        if (entry->number != number || entry->status != GuideRowsModel::Ready || entry->channels.size() <= slot)
            continue;
        const GuideChannel& channel = entry->channels.at(slot);
        if (programme < 0 || programme >= channel.programmes.size())
            return;
        details(channel.programmes.at(programme), channel);
        return;
    }
}

QCoro::Task<> GuidePageState::details(EpgProgramme programme, GuideChannel channel)
{
    QPointer<GuidePageState> self(this);
    std::shared_ptr<EpgStore> epg = this->epg();
    std::optional<EpgProgramme> full;
    try {
        if (!epg)
            throw CodedError(QStringLiteral("no_store"));
        full = co_await epg->details(programme);
    } catch (...) {
    }
    if (!self || self->disposed_)
        co_return;
    // Without the full record there is nothing to show, so the error flag is set. A failed archive
    // lookup further down only leaves out the offer.
    if (!full) {
        setError(true);
        co_return;
    }
    const QString language = language_;
    std::optional<Offer> offer = co_await archived(channel, programme);
    if (!self || self->disposed_)
        co_return;
    Navigator* navigator = Navigator::of(view_);
    if (!navigator)
        co_return;

    QVariantMap properties{
        {QStringLiteral("guide"), QVariant::fromValue<QObject*>(this)},
        {QStringLiteral("programmeTitle"), full->title},
        {QStringLiteral("when"), guide_dates::date(full->start, language) + QStringLiteral(" · ") +
                                     guide_dates::span(full->start, full->stop, language)},
        {QStringLiteral("category"), full->category.value_or(QString())},
        {QStringLiteral("description"), full->desc.value_or(QString())},
        {QStringLiteral("offerId"), -1},
    };
    if (offer) {
        offer_ = std::move(offer);
        offerProgramme_ = programme;
        // The number rises with each offer, so a dialog opened for an earlier one no longer
        // matches in playOffer(). A dialog without an offer keeps -1.
        properties.insert(QStringLiteral("offerId"), ++offerId_);
    }
    if (navigator->push(QUrl(QString::fromLatin1(kDetailsDialog)), properties, Route::Dialog))
        emit detailsShown();
}

QCoro::Task<std::optional<GuidePageState::Offer>> GuidePageState::archived(GuideChannel channel, EpgProgramme programme)
{
    QPointer<LibraryStore> store = store_;
    const qint64 now = nowMs();
    try {
        if (!store)
            co_return std::nullopt;
        ChannelQuery query;
        query.channelId = channel.id;
        query.kind = QStringLiteral("live");
        query.includeAdult = true;
        query.limit = 1;
        const QList<LibraryChannel> found = co_await store->channels(query);
        if (found.isEmpty())
            co_return std::nullopt;
        const LibraryChannel entry = found.first();
        // Checked before the sources are read, so a channel without a fitting archive costs only
        // one query.
        if (!guide_actions::archiveCovers(entry.ref, programme.start, now))
            co_return std::nullopt;
        // The store may have gone away during the wait above, so it is tested again before its
        // second use.
        if (!store)
            co_return std::nullopt;
        const QList<Source> sources = co_await store->sources();
        for (const Source& source : sources)
            if (source.id == entry.sourceId)
                co_return Offer{entry, source};
    } catch (...) {
    }
    co_return std::nullopt;
}

void GuidePageState::playOffer(int offerId)
{
    if (disposed_ || !offer_ || !offerProgramme_ || offerId != offerId_)
        return;
    // Copied before the members are cleared. Clearing them makes the offer good for one use: a
    // second press finds none and returns.
    Offer offer = *offer_;
    EpgProgramme programme = *offerProgramme_;
    offer_.reset();
    offerProgramme_.reset();
    playArchived(offer.channel, offer.source, programme);
}

QCoro::Task<> GuidePageState::playArchived(LibraryChannel channel, Source source, EpgProgramme programme)
{
    QPointer<GuidePageState> self(this);
    const std::optional<LibraryChannel> entry = co_await guide_actions::archiveEntry(
        channel, source, QDateTime::fromMSecsSinceEpoch(programme.start, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(programme.stop, Qt::UTC), programme.title, clock_);
    if (!self || self->disposed_)
        co_return;
    if (!entry) {
        emit catchupUnavailable();
        co_return;
    }
    Navigator* navigator = Navigator::of(view_);
    if (!navigator || !store_)
        co_return;
    PlayerPageController::Setup setup;
    setup.store = GuardedPlayerStore::of(store_);
    setup.channel = *entry;
    setup.channels = {*entry};
    // Runs after the setup is filled in and before the player is made, so what the hook changes is
    // what the player gets.
    if (playerHook_)
        playerHook_(setup);
    QPointer<Route> route = PlayerPageController::push(navigator, std::move(setup));
    if (!route)
        co_return;
    emit archivePlayerOpened(route);
    // Waits until the player's route has ended. Afterwards only the page's existence is checked,
    // so the closing signal is also sent by a disposed page.
    co_await route->result();
    if (self)
        emit self->archivePlayerClosed();
}

// ---- import and update

void GuidePageState::importGuide()
{
    importFile();
}

void GuidePageState::updateGuide()
{
    autoUpdate();
}

QCoro::Task<> GuidePageState::importFile()
{
    if (busy_ || disposed_)
        co_return;
    QPointer<GuidePageState> self(this);
    // Set before the first wait, so a second import or update started meanwhile returns at once.
    busy_ = true;
    error_ = false;
    emit changed();
    std::shared_ptr<EpgStore> epg = this->epg();
    std::optional<QString> picked;
    bool failed = false;
    QStringList extensions;
    extensions << QStringLiteral("xml") << QStringLiteral("xmltv") << QStringLiteral("gz") << QStringLiteral("zip");
    try {
        picked = co_await platform::FilePicker::current()->pickFile(extensions);
        // No value ends the import quietly, without an error; an empty path counts as a failure.
        if (picked) {
            if (picked->isEmpty())
                throw IptvException(QStringLiteral("missing_epg_file"));
            if (!epg)
                throw CodedError(QStringLiteral("no_store"));
            co_await epg->importFile(*picked, compressionFor(*picked));
            if (self && !self->disposed_)
                co_await self->reload();
        }
    } catch (...) {
        // Only noted here, because C++ allows no co_await inside a catch block and the cleanup
        // below has to wait. The error is set after the block, since reload() clears the flag when
        // it starts.
        failed = true;
    }
    if (failed && self && !self->disposed_)
        self->setError(true);
    // Runs after success and failure alike, and even if the page is gone, so the picked copy is
    // not left behind. busy_ is cleared only afterwards.
    co_await deletePickedCopy(picked);
    if (self && !self->disposed_)
        self->setBusy(false);
}

QCoro::Task<> GuidePageState::autoUpdate()
{
    if (busy_ || disposed_)
        co_return;
    QPointer<GuidePageState> self(this);
    QPointer<LibraryStore> store = store_;
    busy_ = true;
    error_ = false;
    emit changed();
    std::shared_ptr<EpgStore> epg = this->epg();
    bool failed = false;
    try {
        co_await guide_actions::updateGuide(store.data(), epg);
        // busy_ stays on during the reload, so no other import or update can start before the new
        // counts are in.
        if (self && !self->disposed_)
            co_await self->reload();
    } catch (...) {
        failed = true;
    }
    if (failed && self && !self->disposed_)
        self->setError(true);
    if (self && !self->disposed_)
        self->setBusy(false);
}

QCoro::Task<> GuidePageState::autoIfStale()
{
    if (busy_ || disposed_ || !store_)
        co_return;
    QPointer<GuidePageState> self(this);
    QPointer<LibraryStore> store = store_;
    std::shared_ptr<EpgStore> epg = this->epg();
    try {
        // Has to come before the query below, which reads a table of the guide's schema.
        co_await epg->ensureSchema();
        if (!store)
            co_return;
        auto read = store->database().run([](SqlConnection& c) {
            // max() over an empty table still yields one row, holding NULL, so the column is read
            // as optional; no value then counts as stale.
            SqlStatement s = c.prepare("SELECT max(updated_at_ms) AS t FROM epg_imports");
            return s.step() ? s.optionalInt64(0) : std::optional<qint64>();
        });
        const std::optional<qint64> last = co_await read;
        // An import or update may have been started by hand while the query ran; the automatic one
        // then gives way.
        if (!self || self->disposed_ || self->busy_)
            co_return;
        if (stale(last, self->nowMs()))
            co_await self->autoUpdate();
    } catch (...) {
    }
}

}  // namespace nuvaro
