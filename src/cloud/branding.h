#pragma once
// The web account's branding of its linked devices (a logo and a short bottom line shown in the
// shell's menu), and the process-wide current branding, kept in the preference "cloud.branding"
// so that it shows again at the next start before any network access.

#include "base/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace nuvaro {

class LibraryStore;

struct Branding {
    std::optional<QString> logoUrl;
    std::optional<QString> bottomLine;
    std::optional<QString> userAgent;

    // The branding of a configuration's "branding" member (or of the stored preference): each of
    // "logo_url" (an https address without user information, at most 300 characters),
    // "bottom_line" (at most 120) and "user_agent" (printable ASCII, at most 200) is a trimmed,
    // non-empty text without control characters, or left out. Nothing when the value is not an
    // object or none of the three members is usable.
    static std::optional<Branding> from(const Json& value);

    // {"logo_url": …, "bottom_line": …, "user_agent": …}, absent members as null.
    Json toJson() const;

    bool operator==(const Branding&) const = default;
};

// The current branding of the whole program; none at start. QML reads it through the properties.
class BrandingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(QString bottomLine READ bottomLine NOTIFY changed)

public:
    static constexpr const char* kPreference = "cloud.branding";

    // The one state of the program, made on first use.
    static BrandingState& current();

    // A separate state (tests).
    explicit BrandingState(QObject* parent = nullptr);

    std::optional<Branding> value() const { return value_; }
    bool present() const { return value_.has_value(); }
    QString logoUrl() const;
    QString bottomLine() const;

    // Restores the stored branding: an absent or empty preference changes nothing; a stored text
    // is decoded and passed through Branding::from. A damaged text or a failed read leaves the
    // current value as it is. Never fails.
    QCoro::Task<> load(LibraryStore& store);

    // Makes the branding current (notifying only when it differs by value) and writes the
    // preference, on every call: its JSON form, or the empty text for none. A failed write fails.
    QCoro::Task<> set(std::optional<Branding> branding, LibraryStore& store);

signals:
    void changed();

private:
    void assign(std::optional<Branding> branding);

    std::optional<Branding> value_;
};

}  // namespace nuvaro
