/*
 * Works out the side menu's slide, supplies two button tooltips by language and decides what an
 * unhandled Back does. The slide and the texts are stateless functions with thin wrappers for QML.
 * The Back guard keeps state between calls: popRequested() runs backStep() while the guard is on,
 * and the single-shot timer remembers that a first Back has already shown the message.
 */
#include "features/frame/shell_frame.h"

#include <algorithm>

namespace nuvaro {

// The page area's painted left edge is pageX + pageShift, which equals v in each case. Halfway
// through a 300 wide menu with a parallax of 40, shown and animating, v = 150 gives pageX 300,
// pageShift -150, clipWidth 300 and panelShift 300 - 150 + 40 * 0.5 = 170.
MenuSlideGeometry menuSlideGeometry(qreal v, qreal menuWidth, qreal parallax, bool hidden, bool animating)
{
    MenuSlideGeometry g;
    const qreal target = hidden ? 0 : menuWidth;
    g.pageX = target;
    g.pageShift = v - target;
    // Leaves before the division by menuWidth below; clip and panel shift stay 0.
    if (menuWidth <= 0)
        return g;
    if (!hidden && !animating) {
        g.clipWidth = v;
        g.panelShift = 0;
    } else {
        // Leaving, the menu moves faster than the page area follows, by up to the parallax.
        const qreal share = std::clamp(1 - v / menuWidth, 0.0, 1.0);
        g.clipWidth = menuWidth;
        g.panelShift = menuWidth - v + parallax * share;
    }
    return g;
}

QVariantMap MenuSlide::geometry(qreal v, qreal menuWidth, qreal parallax, bool hidden, bool animating)
{
    const MenuSlideGeometry g = menuSlideGeometry(v, menuWidth, parallax, hidden, animating);
    return {{QStringLiteral("pageX"), g.pageX},
            {QStringLiteral("pageShift"), g.pageShift},
            {QStringLiteral("clipWidth"), g.clipWidth},
            {QStringLiteral("panelShift"), g.panelShift}};
}

namespace {

struct ToolkitText {
    const char* language;
    const char* openNavigationMenu;
    const char* back;
};

// English has to stay first: toolkitText() falls back to entry 0.
constexpr ToolkitText kToolkitTexts[] = {
    {"en", "Open navigation menu", "Back"},
    {"ar", "فتح قائمة التنقل", "رجوع"},
    {"da", "Åbn navigationsmenuen", "Tilbage"},
    {"de", "Navigationsmenü öffnen", "Zurück"},
    {"es", "Abrir el menú de navegación", "Atrás"},
    {"fi", "Avaa navigointivalikko", "Takaisin"},
    {"fr", "Ouvrir le menu de navigation", "Retour"},
    {"is", "Opna yfirlitsvalmynd", "Til baka"},
    {"it", "Apri il menu di navigazione", "Indietro"},
    {"nb", "Åpne navigasjonsmenyen", "Tilbake"},
    {"pl", "Otwórz menu nawigacyjne", "Wstecz"},
    {"sv", "Öppna navigeringsmenyn", "Tillbaka"},
    {"zh", "打开导航菜单", "返回"},
};

const ToolkitText& toolkitText(const QString& language)
{
    // "pt_BR" and "pt-BR" are looked up as "pt".
    const QString code = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    for (const ToolkitText& t : kToolkitTexts) {
        if (code == QLatin1String(t.language))
            return t;
    }
    return kToolkitTexts[0];
}

}  // namespace

QString FrameTexts::openNavigationMenu(const QString& language)
{
    return QString::fromUtf8(toolkitText(language).openNavigationMenu);
}

QString FrameTexts::back(const QString& language) { return QString::fromUtf8(toolkitText(language).back); }

BackExitGuard::BackExitGuard(QObject* parent) : QObject(parent)
{
    exitTimer_.setSingleShot(true);
    exitTimer_.setInterval(kExitWindowMs);
}

BackExitGuard::~BackExitGuard() { exitTimer_.stop(); }

void BackExitGuard::setHandler(const QJSValue& handler)
{
    handler_ = handler;
    emit handlerChanged();
}

void BackExitGuard::setMessage(const QString& text)
{
    if (message_ == text)
        return;
    message_ = text;
    emit messageChanged();
}

void BackExitGuard::setGuard(bool on)
{
    if (guard_ == on)
        return;
    guard_ = on;
    emit guardChanged();
}

void BackExitGuard::setExitOnSecondBack(bool on)
{
    if (exitOnSecondBack_ == on)
        return;
    exitOnSecondBack_ = on;
    // Ends a running wait, so a Back from before the switch cannot count as the first of two.
    if (!on)
        exitTimer_.stop();
    emit exitOnSecondBackChanged();
}

bool BackExitGuard::popRequested()
{
    if (!guard_)
        return true;
    backStep();
    return false;
}

// The C++ handler wins over the QML one. Only a real boolean true counts as handled; undefined or
// 1 does not.
bool BackExitGuard::callHandler()
{
    if (nativeHandler_)
        return nativeHandler_();
    if (!handler_.isCallable())
        return false;
    const QJSValue result = handler_.call();
    return result.isBool() && result.toBool();
}

// An unhandled Back at 0 ms shows the message; another at 1500 ms asks to exit, while one at 2500
// ms finds the timer run out and shows the message again. A handled Back in between stops the
// timer and starts the count afresh.
void BackExitGuard::backStep()
{
    if (callHandler()) {
        exitTimer_.stop();
        return;
    }
    if (!exitOnSecondBack_)
        return;
    if (!exitTimer_.isActive()) {
        emit showMessage(message_);
        exitTimer_.start();
        return;
    }
    exitTimer_.stop();
    emit exitRequested();
}

}  // namespace nuvaro
