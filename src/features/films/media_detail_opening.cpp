// The shell's way to a film's detail page: the PIN first for an adult entry, then the page over
// the shell, its play actions (the page closes, then the player opens on the stored position or
// from the start) and its favourite toggle (stored, then the library view reloads). A series
// folder's details are its series page, whose favourite toggle is stored without a reload.

#include "data/library_store.h"
#include "features/films/media_detail_state.h"
#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"
#include "features/ui/frame_callbacks.h"
#include "features/ui/navigator.h"

#include <QQuickWindow>

namespace nuvaro {

namespace {

const char* const kDetail = "qrc:/Nuvaro/MediaDetail.qml";

QCoro::Task<> storeFavorite(QPointer<ShellState> state, QString id, bool value, bool reload)
{
    if (!state || !state->store())
        co_return;
    try {
        auto saving = state->store()->favorite(id, value);
        co_await saving;
    } catch (...) {
        // The reload below shows the flag as it is stored.
    }
    if (reload && state && state->shown())
        co_await state->reload();
}

}  // namespace

void OpeningContent::openDetailRow(int index)
{
    if (!state_ || index < 0 || index >= state_->entries().size())
        return;
    openDetail(state_->entries().at(index));
}

QCoro::Task<> OpeningContent::openDetail(LibraryChannel entry)
{
    // A second activation while a page is on its way (a fast double press) opens nothing.
    if (openingDetail_)
        co_return;
    openingDetail_ = true;
    QPointer<OpeningContent> self(this);
    QPointer<ShellState> state(state_);
    auto release = [&self] {
        if (self)
            self->openingDetail_ = false;
    };
    auto adultCheck = isAdult(entry);
    const bool adult = co_await adultCheck;
    if (!self || !shown()) {
        release();
        co_return;
    }
    if (adult) {
        auto authorised = authorizeAdult(entry.group);
        if (!co_await authorised || !self || !shown()) {
            release();
            co_return;
        }
    }
    Navigator* navigator = state ? state->navigator() : nullptr;
    QQuickItem* screen = context();
    QQmlEngine* engine = screen ? qmlEngine(screen) : nullptr;
    if (!navigator || !engine || !state->store()) {
        release();
        co_return;
    }
    QQuickItem* page = nullptr;
    MediaDetailState* detail = nullptr;
    if (entry.isSeriesFolder()) {
        // The series page; the flag it toggles is stored at once, and the reload after the page
        // closes shows it in the library view.
        page = buildSeriesPage(entry, [state, id = entry.id](bool value) { storeFavorite(state, id, value, false); });
    } else {
        detail = new MediaDetailState(state->store(), entry);
        auto* component = new QQmlComponent(engine, QUrl(QString::fromLatin1(kDetail)), QQmlComponent::PreferSynchronous);
        page = protect(entry, component, {{QStringLiteral("detail"), QVariant::fromValue<QObject*>(detail)}});
        if (!page) {
            delete component;
            delete detail;
        } else {
            detail->setParent(page);
        }
    }
    if (!page) {
        release();
        co_return;
    }
    QPointer<Route> route = navigator->push(QVariant::fromValue<QObject*>(page), {}, Route::Page);
    if (!route) {
        delete page;
        release();
        co_return;
    }
    if (detail) {
        QObject::connect(detail, &MediaDetailState::playRequested, this, [self, route, entry](bool fromStart) {
            if (!self || !route || route->isClosed())
                return;
            route->close();
            self->play(fromStart ? entry.withPosition() : entry);
        });
        QObject::connect(detail, &MediaDetailState::favoriteToggled, this,
                         [state, id = entry.id](bool value) { storeFavorite(state, id, value, true); });
        emit detailOpened(detail);
    }
    // The page is on the screen after its first frame; until then further presses are ignored.
    auto shownFrame = nextFrame(screen->window());
    co_await shownFrame;
    release();
    if (!route)
        co_return;
    auto closed = route->result();
    co_await closed;
    if (!self || !shown() || !state)
        co_return;
    co_await state->reload();
}

}  // namespace nuvaro
