#pragma once
// The two looks a page is laid out in: the TV look (keys and remote control, strong white focus
// fills) and the touch look. On this desktop the TV look always applies: only an Android device
// with a touch screen leaves it, and that question is never asked here.

#include "appearance/color_scheme.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>

namespace nuvaro {

// Process-wide facts about the device, both false at start.
class DeviceLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isTv READ isTv NOTIFY changed)
    Q_PROPERTY(bool androidTouch READ androidTouch NOTIFY changed)
    Q_PROPERTY(bool tvLook READ tvLook NOTIFY changed)
    Q_PROPERTY(bool touchLook READ touchLook NOTIFY changed)
public:
    static DeviceLook* instance();
    static DeviceLook* create(QQmlEngine*, QJSEngine*);
    // The device reported itself as a television (only an Android platform can).
    bool isTv() const { return isTv_; }
    bool androidTouch() const { return androidTouch_; }
    // The TV look applies unless the device is an Android touch device.
    bool tvLook() const { return !androidTouch_; }
    bool touchLook() const { return !tvLook(); }

signals:
    void changed();

private:
    DeviceLook() = default;
    bool isTv_ = false;
    bool androidTouch_ = false;
};

inline bool tvLook() { return DeviceLook::instance()->tvLook(); }
inline bool touchLook() { return !tvLook(); }

// The panel colours of one look, derived from a colour scheme. The TV look's fixed focus
// colours (a white fill with black content) hold in the dark brightness; in the light one, where
// they would not stand out from the near-white surfaces, the scheme's primary and on-primary
// colours take their place (the contrast rule of contrast.h).
struct PanelLook {
    bool tv = true;
    ColorScheme scheme;

    QColor panel() const;
    QColor focusFill() const;
    // Text and icons on the focus fill.
    QColor onFocus() const;
    // Marks in the scheme's primary colour (a channel's stand-in mark) on the focus fill.
    QColor onFocusAccent() const;
    // The white ring round a focused button, card or note; in the light brightness, where white
    // would vanish on the near-white surfaces, the scheme's primary colour.
    QColor focusBorder() const;
    QColor row() const;
    QColor onFocusMuted() const;
    QColor edge() const;
    QColor muted() const;

    // The light surfaces that the TV look's colours are read against: the canvas, a card and the
    // side menu's panel over it, and the scheme's surface.
    static QList<QColor> lightSurfaces(const ColorScheme& scheme);
};

}  // namespace nuvaro
