/*
 * Checks branding read from JSON and holds the program's current value. A configuration and the
 * stored preference both pass through Branding::from, which drops unusable members one by one.
 * BrandingState changes its value in assign alone, called by load with the stored text and by set,
 * which also writes the preference.
 */
#include "cloud/branding.h"

#include "data/library_store.h"

#include <QUrl>

namespace nuvaro {

namespace {

// A text member, trimmed, non-empty, within its limit and free of control characters.
std::optional<QString> cleanMember(const Json& object, std::string_view key, qsizetype limit)
{
    auto text = stringMember(object, key);
    if (!text)
        return std::nullopt;
    // Trimming comes first, so outer spaces do not count towards the limit, which is measured in
    // UTF-16 units.
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > limit)
        return std::nullopt;
    // A tab or line break at either end was trimmed away above; one in the middle rejects the
    // whole text.
    for (QChar c : trimmed)
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return std::nullopt;
    return trimmed;
}

std::optional<QString> logoAddress(const Json& object)
{
    auto text = cleanMember(object, "logo_url", 300);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    // Returns the trimmed text as it was written, not QUrl's normalised form; the URL was parsed
    // for checking only.
    return text;
}

std::optional<QString> userAgentOf(const Json& object)
{
    auto text = cleanMember(object, "user_agent", 200);
    if (!text)
        return std::nullopt;
    for (QChar c : *text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return std::nullopt;
    return text;
}

Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

}  // namespace

std::optional<Branding> Branding::from(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    Branding b{logoAddress(value), cleanMember(value, "bottom_line", 120), userAgentOf(value)};
    if (!b.logoUrl && !b.bottomLine && !b.userAgent)
        return std::nullopt;
    return b;
}

Json Branding::toJson() const
{
    Json out = Json::object();
    out["logo_url"] = textOrNull(logoUrl);
    out["bottom_line"] = textOrNull(bottomLine);
    out["user_agent"] = textOrNull(userAgent);
    return out;
}

BrandingState& BrandingState::current()
{
    static BrandingState* state = new BrandingState();  // lives for the whole run
    return *state;
}

BrandingState::BrandingState(QObject* parent) : QObject(parent) {}

QString BrandingState::logoUrl() const { return value_ && value_->logoUrl ? *value_->logoUrl : QString(); }

QString BrandingState::bottomLine() const { return value_ && value_->bottomLine ? *value_->bottomLine : QString(); }

void BrandingState::assign(std::optional<Branding> branding)
{
    // Comparing by value keeps changed() quiet when the same branding is set again.
    if (branding == value_)
        return;
    value_ = std::move(branding);
    emit changed();
}

QCoro::Task<> BrandingState::load(LibraryStore& store)
{
    std::optional<QString> stored;
    try {
        stored = co_await store.preference(QString::fromLatin1(kPreference));
    } catch (...) {
        co_return;
    }
    // The empty text is what set writes for no branding.
    if (!stored || stored->isEmpty())
        co_return;
    const auto json = parseJson(stored->toUtf8());
    if (!json)
        co_return;
    assign(Branding::from(*json));
}

QCoro::Task<> BrandingState::set(std::optional<Branding> branding, LibraryStore& store)
{
    // The text has to be made before the move below empties branding.
    const QString text = branding ? toQString(branding->toJson().dump()) : QString();
    // The new value shows before the write finishes, and it stays current even if the write fails.
    assign(std::move(branding));
    co_await store.setPreference(QString::fromLatin1(kPreference), text);
}

}  // namespace nuvaro
