/*
 * Supplies the guide's bytes as chains of pull sources: a file or a memory buffer at the inner
 * end, with size limiting, gzip decoding or zip extraction wrapped around it. A next() on the
 * outer stage pulls from the stage it owns, and cancel() travels inward the same way. Gzip is
 * decoded block by block as it arrives, while a zip is first written whole to a temporary folder,
 * because its directory sits at the end of the archive. Failures leave as IptvException codes, and
 * nullopt marks the end.
 */
#include "sourcekit/xmltv_unpack.h"

#include "base/temp_dir.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xmltv_parser.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace nuvaro {

namespace {

// Size of one file read and of one gunzip output block, so the chunks handed on from those places
// never exceed it.
constexpr qsizetype kReadChunk = 256 * 1024;

[[noreturn]] void failInvalid() { throw IptvException(QStringLiteral("invalid_xmltv")); }
[[noreturn]] void failSize() { throw IptvException(QStringLiteral("xml_size_limit")); }

// Reads a whole descriptor chunk; retries on EINTR. Returns 0 at the end.
qsizetype readSome(int fd, char* buffer, qsizetype size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        // A read may return fewer bytes than asked for, so callers must cut their buffer to this
        // count.
        if (n >= 0)
            return n;
        if (errno != EINTR)
            failInvalid();
    }
}

// Loops because write() may accept only part of the data: of 65536 bytes it may take 40000, and
// the next round then sends the remaining 25536.
void writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failInvalid();
        }
        data += n;
        size -= n;
    }
}

// Opens the file on the first next(), not in the constructor, so a missing file is reported to
// whoever pulls. The end, a read error, cancel() and the destructor all release the descriptor.
class FileBytes final : public ByteSource {
public:
    explicit FileBytes(QString path) : path_(std::move(path)) {}
    ~FileBytes() override { closeFile(); }

    std::optional<QByteArray> next() override
    {
        if (done_)
            return std::nullopt;
        if (fd_ < 0) {
            fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                // Set before throwing, so a later next() reports the end instead of trying to open
                // the file again.
                done_ = true;
                failInvalid();
            }
        }
        QByteArray chunk(kReadChunk, Qt::Uninitialized);
        qsizetype n = 0;
        try {
            n = readSome(fd_, chunk.data(), chunk.size());
        } catch (...) {
            done_ = true;
            closeFile();
            throw;
        }
        if (n == 0) {
            done_ = true;
            closeFile();
            return std::nullopt;
        }
        chunk.truncate(n);
        return chunk;
    }

    void cancel() override
    {
        done_ = true;
        closeFile();
    }

private:
    void closeFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // The -1 makes a repeated close harmless; without it the destructor could close a number
        // that has since been given to another file.
        fd_ = -1;
    }

    QString path_;
    int fd_ = -1;
    bool done_ = false;
};

// Cuts the buffer by position: 10 bytes with a chunk size of 4 come out as 4, 4 and 2, then
// nullopt. A chunk size below 1 is raised to 1, as zero would yield empty chunks for ever.
class MemoryBytes final : public ByteSource {
public:
    MemoryBytes(QByteArray data, qsizetype chunk) : data_(std::move(data)), chunk_(qMax<qsizetype>(1, chunk)) {}

    std::optional<QByteArray> next() override
    {
        if (pos_ >= data_.size())
            return std::nullopt;
        const qsizetype n = qMin(chunk_, data_.size() - pos_);
        QByteArray out = data_.mid(pos_, n);
        pos_ += n;
        return out;
    }
    void cancel() override { pos_ = data_.size(); }

private:
    QByteArray data_;
    qsizetype chunk_;
    qsizetype pos_ = 0;
};

class LimitedBytes final : public ByteSource {
public:
    LimitedBytes(std::unique_ptr<ByteSource> input, qint64 maximum) : input_(std::move(input)), maximum_(maximum) {}

    std::optional<QByteArray> next() override
    {
        std::optional<QByteArray> chunk = input_->next();
        if (!chunk)
            return chunk;
        total_ += chunk->size();
        // The chunk that crosses the maximum is not delivered. With a maximum of 10, chunks of 6
        // and 4 pass, and one more byte makes 11, which cancels the input and throws.
        if (total_ > maximum_) {
            input_->cancel();
            failSize();
        }
        return chunk;
    }
    void cancel() override { input_->cancel(); }

private:
    std::unique_ptr<ByteSource> input_;
    qint64 maximum_;
    qint64 total_ = 0;
};

// Inflates into fixed-size output blocks, keeping the zlib state between calls. A member may span
// many input chunks, and one input chunk may fill many output blocks.
class GunzipBytes final : public ByteSource {
public:
    explicit GunzipBytes(std::unique_ptr<ByteSource> input) : input_(std::move(input))
    {
        // Adding 16 to the window bits makes zlib accept only the gzip wrapper, so plain zlib or
        // raw deflate data fails in inflate().
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw IptvException(QStringLiteral("invalid_xmltv"));
    }
    ~GunzipBytes() override { inflateEnd(&stream_); }

    std::optional<QByteArray> next() override
    {
        if (done_)
            return std::nullopt;
        QByteArray out(kReadChunk, Qt::Uninitialized);
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = uInt(out.size());
        // Keeps pulling input until the block is full or the input ends, so small input chunks do
        // not become equally small output chunks.
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0) {
                if (inputEnded_)
                    break;
                std::optional<QByteArray> chunk = input_->next();
                if (!chunk) {
                    inputEnded_ = true;
                    break;
                }
                // An empty chunk is not the end of the input; only nullopt is.
                if (chunk->isEmpty())
                    continue;
                // zlib keeps a bare pointer into these bytes across calls, so they live in a field
                // and are replaced only once avail_in has reached 0.
                in_ = std::move(*chunk);
                stream_.next_in = reinterpret_cast<Bytef*>(in_.data());
                stream_.avail_in = uInt(in_.size());
            }
            // The reset waits until further bytes exist. Done right at the end of a member, it
            // would discard the finished state even when nothing follows.
            if (memberEnded_) {
                // More bytes after a complete member: the next member begins.
                inflateReset(&stream_);
                memberEnded_ = false;
            }
            inMember_ = true;
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                memberEnded_ = true;
                inMember_ = false;
                // Stays true for the rest of the stream, so an input that ends after at least one
                // whole member is told apart from an input without data.
                sawMember_ = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                done_ = true;
                input_->cancel();
                failInvalid();
            }
        }
        // Output is returned before the end is judged: 300000 decoded bytes leave as 262144 and
        // 37856, and the call after that reports the end. A truncated member therefore fails only
        // after its decodable bytes were delivered.
        const qsizetype produced = out.size() - qsizetype(stream_.avail_out);
        if (produced > 0) {
            out.truncate(produced);
            return out;
        }
        // Nothing more to inflate: the input is over.
        done_ = true;
        if (inMember_ || !sawMember_)
            failInvalid();  // truncated member, or no gzip data at all
        return std::nullopt;
    }

    void cancel() override
    {
        done_ = true;
        input_->cancel();
    }

private:
    std::unique_ptr<ByteSource> input_;
    z_stream stream_{};
    QByteArray in_;
    bool inputEnded_ = false;
    bool memberEnded_ = false;
    bool inMember_ = false;
    bool sawMember_ = false;
    bool done_ = false;
};

// The file output that the zip entry is extracted into: every write is checked first, so an
// entry whose real content is larger than declared stops at the limit.
class LimitedFileOutput {
public:
    // Takes over the descriptor and closes it in close() or the destructor, so an exception during
    // extraction does not leak it.
    LimitedFileOutput(int fd, qint64 limit) : fd_(fd), limit_(limit) {}
    ~LimitedFileOutput() { close(); }

    void writeBytes(const char* data, qsizetype size)
    {
        check(size);
        writeAll(fd_, data, size);
        length_ += size;
    }
    qint64 length() const { return length_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    void check(qint64 count) const
    {
        // Counts the pending bytes before they are written, so the file never grows past the
        // limit; reaching it exactly is allowed.
        if (length_ + count > limit_)
            failSize();
    }

    int fd_;
    qint64 limit_;
    qint64 length_ = 0;
};

// Closes the zip handles on every way out of extract(), including exceptions. The entry goes
// before the archive it belongs to, and zip_discard() fits because nothing was changed that would
// need writing back.
struct ZipArchive {
    zip_t* archive = nullptr;
    zip_file_t* file = nullptr;
    ~ZipArchive() { close(); }
    void close()
    {
        if (file)
            zip_fclose(file);
        file = nullptr;
        if (archive)
            zip_discard(archive);
        archive = nullptr;
    }
};

// Decides by name and, where the archive records them, by file attributes. An entry whose
// attributes cannot be read is judged by its name alone.
bool isRegularXmlEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st)
{
    if (!(st.valid & ZIP_STAT_NAME) || !st.name)
        return false;
    const QString name = QString::fromUtf8(st.name);
    if (name.endsWith(QLatin1Char('/')))
        return false;  // a folder
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (system == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
            // octal 120777, a symbolic link, which is refused even if its name ends in .xml.
            const mode_t mode = mode_t(attributes >> 16);
            if (S_ISLNK(mode) || S_ISDIR(mode))
                return false;
        } else if (system == ZIP_OPSYS_DOS && (attributes & 0x10)) {
            return false;  // the DOS folder flag
        }
    }
    // Compared in lower case, so "GUIDE.XML" counts too.
    return name.toLower().endsWith(QStringLiteral(".xml"));
}

// Does all the extraction inside the first next(); later calls only read the extracted file. The
// temporary folder lives as long as this reading does.
class UnzipBytes final : public ByteSource {
public:
    UnzipBytes(std::unique_ptr<ByteSource> input, qint64 unpackedLimit, std::stop_token stop)
        : input_(std::move(input)), unpackedLimit_(unpackedLimit), stop_(std::move(stop))
    {
    }
    ~UnzipBytes() override { cleanUp(); }

    std::optional<QByteArray> next() override
    {
        if (done_)
            return std::nullopt;
        try {
            // A negative descriptor means nothing has been extracted yet. A stop request during
            // extraction takes the cancel() path and looks like a normal end to the caller.
            if (guideFd_ < 0 && !extract()) {
                cancel();
                return std::nullopt;
            }
            QByteArray chunk(kReadChunk, Qt::Uninitialized);
            const qsizetype n = readSome(guideFd_, chunk.data(), chunk.size());
            if (n == 0) {
                done_ = true;
                cleanUp();
                return std::nullopt;
            }
            chunk.truncate(n);
            return chunk;
        } catch (...) {
            done_ = true;
            input_->cancel();
            cleanUp();
            throw;
        }
    }

    void cancel() override
    {
        done_ = true;
        input_->cancel();
        cleanUp();
    }

private:
    // False when a stop was requested on the way.
    bool extract()
    {
        // Stored in the field before anything can fail in the later steps, so the handler in
        // next() can remove the folder whatever goes wrong.
        folder_ = std::make_unique<PrivateTempDir>(QStringLiteral("nuvaro-epg"));
        const QString zipPath = folder_->filePath(QStringLiteral("input.zip"));
        {
            const int fd = createExclusiveFile(zipPath);
            try {
                while (std::optional<QByteArray> chunk = input_->next()) {
                    if (stop_.stop_requested()) {
                        ::close(fd);
                        return false;
                    }
                    writeAll(fd, chunk->constData(), chunk->size());
                }
            } catch (...) {
                ::close(fd);
                throw;
            }
            // close() can report a write error that was delayed until now, so its result counts as
            // part of storing the archive.
            if (::close(fd) != 0)
                failInvalid();
        }

        ZipArchive zip;
        int error = 0;
        zip.archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
        if (!zip.archive)
            failInvalid();
        const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
        if (count < 0)
            failInvalid();
        std::optional<zip_uint64_t> chosen;
        zip_stat_t chosenStat;
        int matches = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(zip.archive, zip_uint64_t(i), 0, &st) != 0)
                failInvalid();
            if (isRegularXmlEntry(zip.archive, zip_uint64_t(i), st)) {
                ++matches;
                chosen = zip_uint64_t(i);
                chosenStat = st;
            }
        }
        // Both none and several are refused. The loop keeps the last match, but it is used only
        // when it is the sole one.
        if (matches != 1)
            throw IptvException(QStringLiteral("zip_requires_one_xml"));
        // An early refusal that saves the extraction when the declared size is already too large.
        // The declaration may be absent or too small, so the output below still counts the real
        // bytes.
        if ((chosenStat.valid & ZIP_STAT_SIZE) && chosenStat.size > zip_uint64_t(unpackedLimit_))
            failSize();

        const QString guidePath = folder_->filePath(QStringLiteral("guide.xml"));
        {
            LimitedFileOutput output(createExclusiveFile(guidePath), unpackedLimit_);
            zip.file = zip_fopen_index(zip.archive, *chosen, 0);
            if (!zip.file)
                failInvalid();
            QByteArray buffer(65536, Qt::Uninitialized);
            for (;;) {
                const zip_int64_t n = zip_fread(zip.file, buffer.data(), zip_uint64_t(buffer.size()));
                if (n < 0)
                    failInvalid();
                if (n == 0)
                    break;
                if (stop_.stop_requested())
                    return false;
                output.writeBytes(buffer.constData(), qsizetype(n));
            }
            output.close();
        }
        // The archive is no longer needed once the guide is on disk, and is released before the
        // possibly long reading begins.
        zip.close();
        guideFd_ = ::open(QFile::encodeName(guidePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (guideFd_ < 0)
            failInvalid();
        return true;
    }

    void cleanUp()
    {
        if (guideFd_ >= 0)
            ::close(guideFd_);
        guideFd_ = -1;
        // Runs after the descriptor is closed; resetting an already empty pointer does nothing, so
        // repeated calls are harmless.
        folder_.reset();  // removes the folder with everything in it
    }

    std::unique_ptr<ByteSource> input_;
    qint64 unpackedLimit_;
    std::stop_token stop_;
    std::unique_ptr<PrivateTempDir> folder_;
    int guideFd_ = -1;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> xmltvFileBytes(const QString& path) { return std::make_unique<FileBytes>(path); }

std::unique_ptr<ByteSource> xmltvMemoryBytes(QByteArray data, qsizetype chunkSize)
{
    return std::make_unique<MemoryBytes>(std::move(data), chunkSize);
}

namespace xmltv {

std::unique_ptr<ByteSource> limitBytes(std::unique_ptr<ByteSource> input, qint64 maximum)
{
    return std::make_unique<LimitedBytes>(std::move(input), maximum);
}

std::unique_ptr<ByteSource> gunzipBytes(std::unique_ptr<ByteSource> input)
{
    return std::make_unique<GunzipBytes>(std::move(input));
}

std::unique_ptr<ByteSource> unzipBytes(std::unique_ptr<ByteSource> input, qint64 unpackedLimit, std::stop_token stop)
{
    return std::make_unique<UnzipBytes>(std::move(input), unpackedLimit, std::move(stop));
}

}  // namespace xmltv

}  // namespace nuvaro
