#pragma once
// The film detail page's state: the entry, its description (the stored one at once, the
// provider's when it arrives, completed from sibling entries), the favourite flag shown, and the
// loading and failure marks. The state owns the details repository and disposes of it with the
// page, which cancels a running fetch; a load still running then changes nothing.
//
// The play and favourite actions go to the shell as signals: play (the shell closes the page and
// plays the entry, or a copy from the start) and favouriteToggled (the shell stores the flag and
// reloads its lists).

#include "base/clock.h"
#include "data/library_records.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QCoroTask>
#include <memory>

namespace nuvaro {

class LibraryStore;
class MediaDetailsRepository;

class MediaDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made when a detail page opens")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString group READ group CONSTANT)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool plotExpanded READ plotExpanded WRITE setPlotExpanded NOTIFY changed)
    Q_PROPERTY(QString poster READ poster NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QString year READ year NOTIFY changed)
    Q_PROPERTY(QString minutes READ minutes NOTIFY changed)
    Q_PROPERTY(QString rating READ rating NOTIFY changed)
    Q_PROPERTY(QString genreLine READ genreLine NOTIFY changed)
    Q_PROPERTY(QString plot READ plot NOTIFY changed)
    Q_PROPERTY(bool longPlot READ longPlot NOTIFY changed)
    Q_PROPERTY(QString director READ director NOTIFY changed)
    Q_PROPERTY(QString cast READ cast NOTIFY changed)
    Q_PROPERTY(double positionMs READ positionMs CONSTANT)
    Q_PROPERTY(bool asksToResume READ asksToResume CONSTANT)
    Q_PROPERTY(QString positionText READ positionText CONSTANT)
public:
    static constexpr qint64 resumeFromMs = 60'000;
    static constexpr int longPlotChars = 180;

    MediaDetailState(LibraryStore* store, LibraryChannel entry, QObject* parent = nullptr);
    ~MediaDetailState() override;

    // The clock of every repository made afterwards (tests); null restores the system clock.
    static void setClockForTests(std::shared_ptr<Clock> clock);

    const LibraryChannel& entry() const { return entry_; }
    const MediaMetadata& metadata() const { return metadata_; }
    QString name() const { return entry_.name; }
    QString kind() const { return entry_.kind; }
    QString group() const { return entry_.group; }
    bool favorite() const { return favorite_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool plotExpanded() const { return plotExpanded_; }
    void setPlotExpanded(bool on);
    // The poster text: the description's poster, else the entry's logo.
    QString poster() const;
    // The description's backdrop, else the poster text, when it is a usable picture address.
    QString backdrop() const;
    QString year() const;
    QString minutes() const;
    QString rating() const;
    // The genre, else the entry's group when not empty.
    QString genreLine() const;
    QString plot() const { return metadata_.plot().value_or(QString()); }
    bool longPlot() const { return plot().size() > longPlotChars; }
    QString director() const { return metadata_.director().value_or(QString()); }
    QString cast() const { return metadata_.cast().value_or(QString()); }
    double positionMs() const { return double(entry_.positionMs); }
    bool asksToResume() const { return entry_.positionMs >= resumeFromMs; }
    QString positionText() const;

    // Fetches the provider's description (when the stored one is older than a day). Runs at
    // creation and from the retry button; one at a time.
    QCoro::Task<> load();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleFavorite();
    // The resume question's answer (or the play button without a question): true plays on
    // from the stored position, false from the start.
    Q_INVOKABLE void play(bool resume);
    // The page is leaving: the repository is disposed of, nothing changes afterwards.
    Q_INVOKABLE void dispose();
    bool disposed() const { return disposed_; }

signals:
    void changed();
    void playRequested(bool fromStart);
    void favoriteToggled(bool value);
    // A load finished (for tests).
    void loadFinished();

private:
    QPointer<LibraryStore> store_;
    LibraryChannel entry_;
    MediaMetadata metadata_;
    std::unique_ptr<MediaDetailsRepository> repository_;
    bool favorite_ = false;
    bool loading_ = false;
    bool failed_ = false;
    bool plotExpanded_ = false;
    bool disposed_ = false;
};

}  // namespace nuvaro
