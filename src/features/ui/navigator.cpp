/*
 * Keeps a stack of routes and shows, covers, focuses and closes them. push turns its source into
 * an item, wraps it in a Route unless it is one, and install puts it on routes_. Single closings
 * go through remove, which calls detach and then afterStackChange to set visibility, stacking
 * order and focus. detach also marks the route closed; the finished signal this emits is what the
 * tasks from result() and pushForResult wait for.
 */
#include "features/ui/navigator.h"

#include "features/ui/motion.h"

#include <QCoroSignal>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleRectNode>

namespace nuvaro {

// The modal barrier behind a dialog, sheet or pop-up: it dims what lies below, takes every
// pointer event so nothing below is reached, and a click on it asks the route to close when the
// route allows that.
class RouteBarrier : public QQuickItem {
public:
    explicit RouteBarrier(Route* route) : QQuickItem(route), route_(route)
    {
        setFlag(ItemHasContents, true);
        setAcceptedMouseButtons(Qt::AllButtons);
        setAcceptHoverEvents(true);
        setZ(-1);
    }
    QColor color;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        auto* node = static_cast<QSGSimpleRectNode*>(old);
        if (!node)
            node = new QSGSimpleRectNode;
        node->setRect(boundingRect());
        node->setColor(color);
        return node;
    }
    // Accepting the press makes the barrier the mouse grabber, so that the matching release is
    // delivered here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        // maybePop acts on whichever route is on top, so without the isTop check a click on a
        // lower barrier could close another route.
        if (route_ && route_->barrierDismissible() && route_->navigator() && route_->isTop())
            route_->navigator()->maybePop();
    }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    Route* route_;
};

// ---- Route ----

Route::Route(QQuickItem* parent) : FocusTraversalGroup(parent)
{
    setFlag(ItemIsFocusScope, true);
}

Route::~Route()
{
    // A route deleted while still open reports its empty result, so that listeners to finished
    // hear of its end.
    if (!closed_) {
        closed_ = true;
        emit finished(result_);
    }
}

void Route::setKind(Kind kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    updateBarrier();
    layoutContent();
    emit kindChanged();
}

void Route::setWillPop(const QJSValue& fn)
{
    willPop_ = fn;
    emit willPopChanged();
}

// Only clicks on the barrier obey this flag; Escape asks the navigator to close the route either
// way.
void Route::setBarrierDismissible(bool on)
{
    if (on == barrierDismissible_)
        return;
    barrierDismissible_ = on;
    emit barrierChanged();
}

void Route::setBarrierColor(const QColor& c)
{
    barrierColor_ = c;
    updateBarrier();
    emit barrierChanged();
}

bool Route::isTop() const { return navigator_ && navigator_->top() == this; }

bool Route::allowsPop()
{
    // A guard that throws keeps the route open and one that returns nothing lets it go. Any other
    // answer counts by its truth value, so null and 0 refuse.
    if (willPop_.isCallable()) {
        QJSValue answer = willPop_.call();
        if (answer.isError()) {
            qWarning("route pop guard failed: %s", qPrintable(answer.toString()));
            return false;
        }
        return answer.isUndefined() || answer.toBool();
    }
    return true;
}

// Does not ask willPop. A second call on a route the navigator has removed changes nothing,
// because remove no longer finds it on the stack.
void Route::close(const QVariant& result)
{
    if (navigator_)
        navigator_->remove(this, result);
    else
        markClosed(result);
}

QCoro::Task<QVariant> Route::result()
{
    // finished is not emitted again after closing, so waiting for it here would never end.
    if (closed_) {
        const QVariant value = result_;  // co_return of a member would move it out
        co_return value;
    }
    QPointer<Route> self(this);
    const QVariant value = co_await qCoro(this, &Route::finished);
    co_return value;
}

Route* Route::of(const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (auto* r = qobject_cast<const Route*>(p))
            return const_cast<Route*>(r);
    }
    return nullptr;
}

void Route::attach(Navigator* navigator, QQuickItem* content)
{
    navigator_ = navigator;
    // When the pushed item is the route itself, content_ stays null and layoutContent sizes only
    // the barrier; the route's own children are left as they are.
    if (content && content != this) {
        content->setParentItem(this);
        content_ = content;
        emit contentChanged();
    }
    updateBarrier();
    layoutContent();
}

void Route::markClosed(const QVariant& result)
{
    if (closed_)
        return;
    // State is set before the signals so that handlers already read the closed flag and the
    // result. A second call returns above and keeps the first result.
    closed_ = true;
    result_ = result;
    emit closedChanged();
    emit isTopChanged();
    emit finished(result);
}

void Route::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    FocusTraversalGroup::geometryChange(newGeometry, oldGeometry);
    layoutContent();
}

void Route::componentComplete()
{
    FocusTraversalGroup::componentComplete();
    updateBarrier();
}

void Route::keyPressEvent(QKeyEvent* event)
{
    // The key is taken even when the guard refuses or another route is on top, so one Escape never
    // reaches a handler further up the item tree.
    if (event->key() == Qt::Key_Escape && kind_ != Page && event->modifiers() == Qt::NoModifier) {
        if (navigator_ && isTop())
            navigator_->maybePop();
        event->accept();
        return;
    }
    FocusTraversalGroup::keyPressEvent(event);
}

void Route::layoutContent()
{
    if (barrier_) {
        barrier_->setSize(size());
    }
    // A page's content fills the route; a dialog's or sheet's content places itself (the kit's
    // frames centre themselves or sit at the bottom).
    if (content_ && kind_ == Page)
        content_->setSize(size());
}

void Route::updateBarrier()
{
    const bool wanted = kind_ != Page;
    if (wanted && !barrier_)
        barrier_ = new RouteBarrier(this);
    if (!wanted && barrier_) {
        delete barrier_;
        barrier_ = nullptr;
    }
    if (barrier_) {
        // color is a plain field that is read on painting, so the update() call below is what
        // makes a new value show.
        barrier_->color = barrierColor_;
        barrier_->setSize(size());
        barrier_->update();
    }
}

// ---- Navigator ----

Navigator::Navigator(QQuickItem* parent) : QQuickItem(parent) {}

Navigator::~Navigator()
{
    // The stack is emptied first: a handler of finished that calls remove finds nothing there, and
    // the loop runs over an unchanging copy.
    const auto routes = routes_;
    routes_.clear();
    for (Route* r : routes)
        r->markClosed(QVariant());
}

void Navigator::setHome(QQmlComponent* component)
{
    if (component == home_)
        return;
    home_ = component;
    emit homeChanged();
    // Until completion the component is only stored, so QML may set home and homeProperties in
    // either order. Afterwards the properties must be set first, as changing them alone rebuilds
    // nothing.
    if (completed_)
        createHome();
}

void Navigator::setHomeProperties(const QVariantMap& properties)
{
    homeProperties_ = properties;
    emit homeChanged();
}

void Navigator::componentComplete()
{
    QQuickItem::componentComplete();
    completed_ = true;
    createHome();
}

void Navigator::createHome()
{
    // The home route is created once; a later change of the component replaces the whole stack.
    if (!home_)
        return;
    // Iterates over a copy, top first, because detach shortens routes_. Using detach rather than
    // remove avoids moving the focus to routes that are about to go; install sets it once for the
    // new home.
    const auto old = routes_;
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        detach(*it, QVariant());
    push(QVariant::fromValue(home_.data()), homeProperties_, Route::Page);
}

void Navigator::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    for (Route* r : std::as_const(routes_))
        r->setSize(size());
}

Route* Navigator::push(const QVariant& source, const QVariantMap& properties, int kind)
{
    QQmlEngine* engine = qmlEngine(this);
    QQmlComponent* component = nullptr;
    std::unique_ptr<QQmlComponent> ownComponent;
    QQuickItem* item = nullptr;
    if (auto* obj = source.value<QObject*>()) {
        component = qobject_cast<QQmlComponent*>(obj);
        item = qobject_cast<QQuickItem*>(obj);
    }
    if (!component && !item) {
        const QUrl url = source.typeId() == QMetaType::QUrl ? source.toUrl() : QUrl(source.toString());
        if (!engine || url.isEmpty()) {
            qWarning("navigator: nothing to push");
            return nullptr;
        }
        ownComponent = std::make_unique<QQmlComponent>(engine, url, QQmlComponent::PreferSynchronous);
        component = ownComponent.get();
    }
    if (component) {
        // A component still loading is refused as well as a broken one; there is no waiting for it
        // here.
        if (component->status() != QQmlComponent::Ready) {
            qWarning("navigator: the route could not be created: %s", qPrintable(component->errorString()));
            return nullptr;
        }
        // The context a Component was declared in lets its ids resolve; where there is none, the
        // navigator's own context serves.
        QQmlContext* context = component->creationContext();
        if (!context)
            context = qmlContext(this);
        QObject* created = component->createWithInitialProperties(properties, context);
        item = qobject_cast<QQuickItem*>(created);
        if (!item) {
            qWarning("navigator: the route could not be created: %s", qPrintable(component->errorString()));
            delete created;
            return nullptr;
        }
        // Keeps the JavaScript garbage collector away from the item, whose life ends with its
        // route.
        if (engine)
            QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    } else {
        for (auto it = properties.begin(); it != properties.end(); ++it)
            item->setProperty(it.key().toUtf8().constData(), it.value());
    }

    // An item that is already a Route keeps its own kind; the argument counts only for a new
    // wrapper.
    Route* route = qobject_cast<Route*>(item);
    if (!route) {
        route = new Route;
        route->setKind(Route::Kind(kind));
        // Hands the item over to the route: even an Item passed in by the caller is deleted when
        // the route closes.
        item->setParent(route);
    }
    install(route, item);
    return route;
}

void Navigator::install(Route* route, QQuickItem* content)
{
    Route* previousTop = top();
    route->setParent(this);
    route->setParentItem(this);
    route->setSize(size());
    route->attach(this, content);
    routes_.append(route);
    // The first route appears without a fade. The animation is a child of the route, so it cannot
    // outlive it.
    if (Motion::instance()->enabled() && routes_.size() > 1) {
        auto* fade = new QPropertyAnimation(route, "opacity", route);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(150);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    afterStackChange(previousTop);
    emit routePushed(route);
}

QCoro::Task<QVariant> Navigator::pushForResult(const QVariant& source, const QVariantMap& properties, Route::Kind kind)
{
    // The reference arguments are read only here, before the first suspension, so they need not
    // outlive the call.
    Route* route = push(source, properties, kind);
    if (!route)
        co_return QVariant();
    co_return co_await route->result();
}

QCoro::QmlTask Navigator::pushAwait(const QVariant& source, const QVariantMap& properties, int kind)
{
    return pushForResult(source, properties, Route::Kind(kind));
}

bool Navigator::pop(const QVariant& result)
{
    if (routes_.size() <= 1)
        return false;
    return remove(routes_.last(), result);
}

bool Navigator::maybePop(const QVariant& result)
{
    Route* route = top();
    if (!route)
        return false;
    // The guard comes before the depth check, so the bottom route is asked too and can emit
    // popRefused, although it is not popped. If the guard closes the route itself, remove finds it
    // gone and returns false.
    if (!route->allowsPop()) {
        emit route->popRefused();
        return false;
    }
    if (routes_.size() <= 1)
        return false;
    return remove(route, result);
}

// Guards are not asked. With home, list and detail on the stack and a predicate that holds for
// list, only detail goes; if it never holds, home remains.
void Navigator::popUntil(const std::function<bool(Route*)>& predicate)
{
    while (routes_.size() > 1 && !predicate(routes_.last()))
        remove(routes_.last(), QVariant());
}

void Navigator::popUntil(const QJSValue& predicate)
{
    if (!predicate.isCallable())
        return;
    QJSEngine* engine = qjsEngine(this);
    popUntil([&](Route* r) {
        // A predicate that throws counts as not holding, so popping goes on towards the bottom
        // route.
        QJSValue answer = const_cast<QJSValue&>(predicate).call({engine ? engine->toScriptValue(r) : QJSValue()});
        return !answer.isError() && answer.toBool();
    });
}

// Has no depth check, unlike pop: it can take the bottom route and leave the stack empty. The old
// top must be read before detach changes it.
bool Navigator::remove(Route* route, const QVariant& result)
{
    if (!route || !routes_.contains(route))
        return false;
    Route* previousTop = top();
    detach(route, result);
    afterStackChange(previousTop);
    return true;
}

void Navigator::detach(Route* route, const QVariant& result)
{
    // Leaving the list first makes isTop false and a nested remove harmless while the signals run.
    // deleteLater keeps the route alive for those handlers and for a close called from one of its
    // own controls.
    routes_.removeOne(route);
    route->setVisible(false);
    route->setParentItem(nullptr);
    route->markClosed(result);
    emit routePopped(route);
    route->deleteLater();
}

void Navigator::afterStackChange(Route* previousTop)
{
    // Routes below the topmost page are covered: they stop drawing. Dialogs and sheets leave the
    // route below them visible.
    bool covered = false;
    // For page A, page B and dialog C, C and B stay visible and A is hidden, with z 2, 1 and 0.
    // This must precede focusTop, since focusables skips invisible items.
    for (int i = int(routes_.size()) - 1; i >= 0; --i) {
        Route* r = routes_[i];
        r->setVisible(!covered);
        r->setZ(i);
        if (r->kind() == Route::Page)
            covered = true;
    }
    if (previousTop != top()) {
        // A removed route has already emitted isTopChanged in markClosed; only one that now lies
        // under another still needs it.
        if (previousTop && routes_.contains(previousTop))
            emit previousTop->isTopChanged();
        if (top())
            emit top()->isTopChanged();
        focusTop();
    }
    emit stackChanged();
}

void Navigator::focusTop()
{
    Route* route = top();
    if (!route)
        return;
    route->forceActiveFocus(Qt::OtherFocusReason);
    // A route that has not chosen a focus child yet gives the focus to its first focusable.
    if (window() && window()->activeFocusItem() == route) {
        // With no focusable item the route itself keeps the focus, so its keyPressEvent still
        // receives Escape.
        const auto items = route->focusables();
        if (!items.isEmpty())
            items.first()->forceActiveFocus(Qt::TabFocusReason);
    }
}

Navigator* Navigator::of(const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (auto* n = qobject_cast<const Navigator*>(p))
            return const_cast<Navigator*>(n);
    }
    return nullptr;
}

}  // namespace nuvaro
