/*
 * Builds a playlist entry from either a parsed address or an already checked text, and estimates
 * its memory use. Whether urlText_ is null tells the two kinds apart, here and in the accessors.
 */
#include "sourcekit/channel.h"

namespace nuvaro {

Channel::Channel(QString name, QUrl url, std::optional<QString> tvgId, std::optional<QString> logo,
                 std::optional<QString> groupTitle, TextMap attributes, Extras extras)
    : name_(std::move(name)),
      url_(std::move(url)),
      tvgId_(std::move(tvgId)),
      logo_(std::move(logo)),
      groupTitle_(std::move(groupTitle)),
      attributes_(std::move(attributes)),
      headers_(std::move(extras.headers)),
      drm_(std::move(extras.drm))
{
}

Channel::Channel(QString name, CheckedAddress url, std::optional<QString> tvgId, std::optional<QString> logo,
                 std::optional<QString> groupTitle, TextMap attributes, Extras extras)
    : name_(std::move(name)),
      urlText_(std::move(url.text)),
      tvgId_(std::move(tvgId)),
      logo_(std::move(logo)),
      groupTitle_(std::move(groupTitle)),
      attributes_(std::move(attributes)),
      headers_(std::move(extras.headers)),
      drm_(std::move(extras.drm))
{
    // A null text would mark the entry as made from a QUrl and send readers to the unset url_, so
    // it is made non-null.
    if (urlText_.isNull())
        urlText_ = QLatin1String("");
}

qint64 Channel::footprint() const
{
    const auto chars = [](const std::optional<QString>& text) { return text ? text->size() : 0; };
    // QString stores two bytes per UTF-16 unit: 34 characters in all add 68 bytes to the object's
    // own size.
    qint64 bytes = qint64(sizeof(Channel)) + 2 * (name_.size() + urlText_.size() + chars(tvgId_) + chars(logo_) + chars(groupTitle_));
    if (urlText_.isNull())
        bytes += 256;  // a parsed address
    return bytes + attributes_.footprint() + headers_.footprint() + drm_.footprint();
}

}  // namespace nuvaro
