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
    if (urlText_.isNull())
        urlText_ = QLatin1String("");
}

}  // namespace nuvaro
