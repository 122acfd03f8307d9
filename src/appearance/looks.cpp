/*
 * Derives the colours of panels, rows and focused items from a colour scheme, and holds the
 * process's single DeviceLook. On a light scheme in the TV look, a fixed colour and its scheme
 * counterpart both go to contrast::readable, together with the surfaces the result has to stand
 * out from.
 */
#include "appearance/looks.h"

#include "appearance/contrast.h"
#include "appearance/theme.h"

namespace nuvaro {

DeviceLook* DeviceLook::instance()
{
    // Built on first use and never deleted, so a pointer to it stays valid until the process ends.
    static DeviceLook* look = new DeviceLook;
    return look;
}

DeviceLook* DeviceLook::create(QQmlEngine*, QJSEngine*)
{
    DeviceLook* look = instance();
    // Without this the QML engine would own the shared object and delete it, leaving instance()
    // with a dangling pointer.
    QJSEngine::setObjectOwnership(look, QJSEngine::CppOwnership);
    return look;
}

QColor PanelLook::panel() const { return withOpacity(scheme.surface, 0.86); }
QList<QColor> PanelLook::lightSurfaces(const ColorScheme& scheme)
{
    const QColor canvas = QColor::fromRgba(lightCanvasRgb);
    // Card and menu panel are translucent, so they are blended over the canvas first: contrast is
    // judged on the colour actually seen.
    return {canvas, contrast::over(withOpacity(Qt::white, lightCardOpacity), canvas),
            contrast::over(withOpacity(scheme.surface, menuPanelOpacity), canvas), scheme.surface};
}

QColor PanelLook::focusFill() const
{
    if (!tv)
        return withOpacity(scheme.onSurface, 0.14);
    const QColor white(Qt::white);
    if (scheme.dark)
        return white;
    return contrast::readable(white, scheme.primary, lightSurfaces(scheme), contrast::fillMinimum);
}

QColor PanelLook::focusBorder() const
{
    const QColor white(Qt::white);
    if (scheme.dark)
        return white;
    // Unlike focusFill(), tv plays no part here.
    return contrast::readable(white, scheme.primary, lightSurfaces(scheme), contrast::fillMinimum);
}

QColor PanelLook::onFocus() const
{
    if (!tv)
        return scheme.onSurface;
    const QColor black(Qt::black);
    if (scheme.dark)
        return black;
    // Judged against focusFill() itself, so the content follows whichever fill was picked.
    return contrast::readable(black, scheme.onPrimary, {focusFill()}, contrast::textMinimum);
}
QColor PanelLook::row() const { return withOpacity(scheme.surfaceContainerHighest, 0.72); }
QColor PanelLook::onFocusAccent() const
{
    if (!tv || scheme.dark)
        return scheme.primary;
    return contrast::readable(scheme.primary, scheme.onPrimary, {focusFill()}, contrast::fillMinimum);
}

QColor PanelLook::onFocusMuted() const
{
    if (!tv)
        return scheme.onSurfaceVariant;
    const QColor grey = withOpacity(QColor(Qt::black), 0.54);
    if (scheme.dark)
        return grey;
    return contrast::readable(grey, scheme.onPrimary, {focusFill()}, contrast::textMinimum);
}
QColor PanelLook::edge() const { return scheme.outlineVariant; }
QColor PanelLook::muted() const { return scheme.onSurfaceVariant; }

}  // namespace nuvaro
