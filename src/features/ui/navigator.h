#pragma once
// One navigator for pages, dialogs and sheets. Routes lie on a stack; the top one has the
// keyboard focus. Each route is a focus scope and a traversal group of its own, so arrow keys
// never leave it, and it gets its focus back when the routes above it close.
//
// - push(source, properties, kind) creates a route from a Component, a URL or an Item and shows
//   it; pushForResult (C++ task) / pushAwait (QML, .then()) complete with the value the route is
//   closed with (undefined when it is removed without one).
// - maybePop(result) asks the top route: a route refuses by its willPop function returning
//   false (or a subclass's allowsPop); the bottom route is never popped by it.
// - pop(result) closes the top route without asking (never the bottom one); popUntil(predicate)
//   pops until the predicate holds for the top route; remove(route) closes one route anywhere.
// - isTop(route), Navigator.of(item), Route.of(item).

#include "features/ui/focus_traversal.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>

#include <functional>

namespace nuvaro {

class Navigator;
class RouteBarrier;

class Route : public FocusTraversalGroup {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QJSValue willPop READ willPop WRITE setWillPop NOTIFY willPopChanged)
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible WRITE setBarrierDismissible NOTIFY barrierChanged)
    Q_PROPERTY(QColor barrierColor READ barrierColor WRITE setBarrierColor NOTIFY barrierChanged)
    Q_PROPERTY(bool isTop READ isTop NOTIFY isTopChanged)
    Q_PROPERTY(bool isPageRoute READ isPageRoute NOTIFY kindChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)
    Q_PROPERTY(nuvaro::Navigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(QQuickItem* content READ content NOTIFY contentChanged)
public:
    // A full-page route, a dialog (centred over a barrier), a bottom sheet, a pop-up menu.
    enum Kind { Page, Dialog, Sheet, Popup };
    Q_ENUM(Kind)

    explicit Route(QQuickItem* parent = nullptr);
    ~Route() override;

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    bool isPageRoute() const { return kind_ == Page; }
    QJSValue willPop() const { return willPop_; }
    void setWillPop(const QJSValue& fn);
    bool barrierDismissible() const { return barrierDismissible_; }
    void setBarrierDismissible(bool on);
    QColor barrierColor() const { return barrierColor_; }
    void setBarrierColor(const QColor& c);
    bool isTop() const;
    bool isClosed() const { return closed_; }
    Navigator* navigator() const { return navigator_; }
    QQuickItem* content() const { return content_; }

    // Whether the route lets itself be popped now (asked by maybePop). The default asks the
    // willPop function; without one the route allows it.
    virtual bool allowsPop();
    // Closes this route (wherever it is on the stack) with a result.
    Q_INVOKABLE void close(const QVariant& result = QVariant());
    // Completes with the result the route was closed with.
    QCoro::Task<QVariant> result();
    QVariant resultValue() const { return result_; }

    // The route that holds an item, or none.
    static Route* of(const QQuickItem* item);

signals:
    void kindChanged();
    void willPopChanged();
    void barrierChanged();
    void isTopChanged();
    void closedChanged();
    void contentChanged();
    // Emitted once, when the route leaves the stack.
    void finished(const QVariant& result);
    // Emitted when maybePop found the route unwilling to close.
    void popRefused();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;
    // Escape inside a dialog, sheet or pop-up asks the navigator to close it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class Navigator;
    void attach(Navigator* navigator, QQuickItem* content);
    void markClosed(const QVariant& result);
    void layoutContent();
    void updateBarrier();

    Kind kind_ = Page;
    QJSValue willPop_;
    bool barrierDismissible_ = true;
    QColor barrierColor_ = QColor(0, 0, 0, 0x8A);
    QPointer<Navigator> navigator_;
    QPointer<QQuickItem> content_;
    RouteBarrier* barrier_ = nullptr;
    bool closed_ = false;
    QVariant result_;
};

class Navigator : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent* home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(QVariantMap homeProperties READ homeProperties WRITE setHomeProperties NOTIFY homeChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(nuvaro::Route* topRoute READ top NOTIFY stackChanged)
public:
    explicit Navigator(QQuickItem* parent = nullptr);
    ~Navigator() override;

    QQmlComponent* home() const { return home_; }
    void setHome(QQmlComponent* component);
    QVariantMap homeProperties() const { return homeProperties_; }
    void setHomeProperties(const QVariantMap& properties);
    int depth() const { return int(routes_.size()); }
    Route* top() const { return routes_.isEmpty() ? nullptr : routes_.last(); }
    QList<Route*> routes() const { return routes_; }

    // source: a Component, a URL (text or url) or an Item. An item that is a Route is used as
    // the route; anything else becomes the content of a new route of the given kind. Returns the
    // route, or none when the source could not be created (the error is logged).
    Q_INVOKABLE nuvaro::Route* push(const QVariant& source, const QVariantMap& properties = {}, int kind = Route::Page);
    Q_INVOKABLE QCoro::QmlTask pushAwait(const QVariant& source, const QVariantMap& properties = {}, int kind = Route::Page);
    QCoro::Task<QVariant> pushForResult(const QVariant& source, const QVariantMap& properties = {}, Route::Kind kind = Route::Page);
    Q_INVOKABLE bool pop(const QVariant& result = QVariant());
    Q_INVOKABLE bool maybePop(const QVariant& result = QVariant());
    Q_INVOKABLE void popUntil(const QJSValue& predicate);
    void popUntil(const std::function<bool(Route*)>& predicate);
    Q_INVOKABLE bool remove(nuvaro::Route* route, const QVariant& result = QVariant());
    Q_INVOKABLE bool isTop(const nuvaro::Route* route) const { return route && route == top(); }

    // The nearest navigator above an item, or none.
    static Navigator* of(const QQuickItem* item);

signals:
    void homeChanged();
    void stackChanged();
    void routePushed(nuvaro::Route* route);
    void routePopped(nuvaro::Route* route);

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void createHome();
    void install(Route* route, QQuickItem* content);
    void detach(Route* route, const QVariant& result);
    void afterStackChange(Route* previousTop);
    void focusTop();

    QPointer<QQmlComponent> home_;
    QVariantMap homeProperties_;
    QList<Route*> routes_;
    bool completed_ = false;
};

}  // namespace nuvaro
