#pragma once
// The automatic guide update: the guide address of the user's sources, its download into a
// private temporary file, the packing read from the file's first bytes, and the import of the
// programmes of the guide ids that library entries use.

#include "data/epg_store.h"
#include "data/library_records.h"
#include "sourcekit/xmltv_parser.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace nuvaro {

class PlaylistImporter;

class EpgAutoUpdate {
public:
    static constexpr qint64 kMaxBytes = 314'572'800;  // 300 MiB

    // Borrows all three. The temporary file goes into a new private folder inside `tempFolder`.
    EpgAutoUpdate(PlaylistImporter& importer, EpgStore& store, QString tempFolder);

    // Sets the importer's HTTP time-outs (60 s connect, 120 s receive), downloads the guide of
    // the first source that has a guide address and imports it. Yields the guide's row count, or
    // nullopt when no source has a guide address (nothing is downloaded then). Download, file
    // and import failures pass on unchanged; the temporary file is removed in every case.
    QCoro::Task<std::optional<qint64>> refresh(QList<Source> sources);

    // The guide address of a source: its "epg_url" when that is a non-blank text, else for an
    // Xtream-Codes account the server's xmltv.php with the user name and password. nullopt when
    // there is none or it does not pass the address check. Never fails.
    static std::optional<QUrl> guideUrl(const Source& source);

    // gzip for 1F 8B, zip for "PK" (with at least 4 bytes), else none.
    static XmltvCompression sniff(const QByteArray& head);

private:
    PlaylistImporter& importer_;
    EpgStore& store_;
    QString tempFolder_;
};

}  // namespace nuvaro
