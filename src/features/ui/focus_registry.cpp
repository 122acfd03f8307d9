/*
 * Finds visible items by objectName by walking the window's item tree anew on each call, so that
 * lookups hold no item pointers that could go stale.
 */
#include "features/ui/focus_registry.h"

namespace nuvaro {

FocusRegistry* FocusRegistry::instance()
{
    // Allocated once and not deleted here, so it outlives static destruction at exit.
    static FocusRegistry* registry = new FocusRegistry;
    return registry;
}

FocusRegistry* FocusRegistry::create(QQmlEngine*, QJSEngine*)
{
    FocusRegistry* r = instance();
    // Without this the QML engine would own the object returned by a singleton factory and delete
    // it with itself, leaving instance() dangling.
    QJSEngine::setObjectOwnership(r, QJSEngine::CppOwnership);
    return r;
}

QQuickItem* FocusRegistry::find(QQuickItem* root, const QString& name)
{
    // A hidden item ends the search of its whole subtree, so of two pages using the same name the
    // shown one is found.
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = find(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* FocusRegistry::find(QQuickWindow* window, const QString& name)
{
    return window ? find(window->contentItem(), name) : nullptr;
}

bool FocusRegistry::focus(QQuickItem* context, const QString& name)
{
    QQuickItem* target = item(context, name);
    if (!target)
        return false;
    target->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

QQuickItem* FocusRegistry::item(QQuickItem* context, const QString& name)
{
    return context ? find(context->window(), name) : nullptr;
}

QString FocusRegistry::focusedName(QQuickItem* context) const
{
    return context ? focusedName(context->window()) : QString();
}

QString FocusRegistry::focusedName(QQuickWindow* window)
{
    if (!window)
        return QString();
    // The focus often sits on an unnamed inner item, so the nearest named ancestor answers for it.
    for (QQuickItem* p = window->activeFocusItem(); p; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            return p->objectName();
    }
    return QString();
}

}  // namespace nuvaro
