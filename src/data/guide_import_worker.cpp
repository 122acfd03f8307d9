/*
 * Filters the events of an XMLTV file down to wanted channels and a time window and hands the rows
 * over in batches, on a thread that can outlive the object that started it. One flag records
 * whether a sent batch still awaits its answer on the reply queue. An exception while parsing
 * turns into a failed signal, and the thread's wrapper then posts exited. Exit state sits behind a
 * shared pointer, so thread and owner may end in either order.
 */
#include "data/guide_import_worker.h"

#include "sourcekit/iptv_exception.h"

namespace nuvaro {

namespace {

[[noreturn]] void failSize() { throw IptvException(QStringLiteral("epg_size_limit")); }
[[noreturn]] void failCancelled() { throw IptvException(QStringLiteral("epg_cancelled")); }

}  // namespace

void parseGuideWorker(const GuideWorkerArgs& args, std::stop_token stop)
{
    auto reply = std::make_shared<GuideReplyQueue>();
    args.inbox->push(reply);
    try {
        const GuideWorkerLimits& limits = args.limits;
        const QSet<QString> keep(args.keep.begin(), args.keep.end());
        const std::optional<XmltvCompression> compression = xmltvCompressionFromIndex(args.compression);
        if (!compression)
            throw IptvException(QStringLiteral("invalid_xmltv"));
        auto events = XmltvParser::standard().parse(xmltvFileBytes(args.path), *compression, stop);

        // One batch at a time is in flight: the next one is gathered while the importer stores
        // the last, and sent only once that one is acknowledged.
        std::vector<GuideRow> batch;
        batch.reserve(size_t(limits.batchSize));
        qint64 kept = 0;
        bool awaitingAnswer = false;
        // Returns at once when no batch is in flight, so the first flush does not block. A false
        // answer, a closed queue or a stop request ends the import through the catch block.
        auto awaitAnswer = [&]() {
            if (!awaitingAnswer)
                return;
            awaitingAnswer = false;
            const std::optional<bool> answer = reply->pop(stop);
            if (!answer || !*answer)
                failCancelled();
        };
        // With a batch size of 500 and 1,200 kept rows, row 500 sends at once, row 1,000 waits for
        // the first answer before sending, and the last 200 go out after the loop.
        auto flush = [&]() {
            awaitAnswer();
            args.inbox->push(std::move(batch));
            awaitingAnswer = true;
            batch = std::vector<GuideRow>();
            batch.reserve(size_t(limits.batchSize));
        };

        while (std::optional<XmltvEvent> event = events->next()) {
            auto* programme = std::get_if<EpgProgramme>(&*event);
            if (!programme)
                continue;
            if (!keep.isEmpty() && !keep.contains(programme->channel))
                continue;
            // The window is half-open: a programme that stops exactly at windowStart or starts
            // exactly at windowEnd is dropped.
            if (programme->stop <= args.windowStart || programme->start >= args.windowEnd)
                continue;
            // Tested before counting, so exactly limits.rows rows pass and the next one fails the
            // import.
            if (programme->title.size() > limits.titleLength
                || (programme->desc && programme->desc->size() > limits.descriptionLength)
                || (programme->category && programme->category->size() > limits.categoryLength)
                || programme->channel.size() > limits.channelLength || kept >= limits.rows)
                failSize();
            ++kept;
            batch.push_back(std::move(*programme));
            if (qsizetype(batch.size()) >= limits.batchSize)
                flush();
        }
        // Keeps a read ended by a stop request from being reported as done.
        if (stop.stop_requested())
            failCancelled();
        if (!batch.empty())
            flush();
        awaitAnswer();
        args.inbox->push(GuideSignal::done);
        reply->pop(stop);  // the importer's final answer
    } catch (...) {
        args.inbox->push(GuideSignal::failed);
    }
    reply->close();
}

GuideWorker::GuideWorker(GuideWorkerArgs args) : exit_(std::make_shared<Exit>())
{
    // The thread owns copies of everything it touches; the object may go before it ends.
    thread_ = std::jthread([args = std::move(args), exit = exit_](std::stop_token stop) {
        try {
            parseGuideWorker(args, stop);
        } catch (...) {
            args.inbox->push(GuideSignal::failed);
        }
        args.inbox->push(GuideSignal::exited);
        // Setting the flag under the mutex means a waiter cannot miss the notification between its
        // test and its sleep.
        std::lock_guard lock(exit->mutex);
        exit->exited = true;
        exit->cv.notify_all();
    });
}

GuideWorker::~GuideWorker()
{
    // Without this, the jthread destructor would join and block until the thread ended.
    if (thread_.joinable())
        abandon();
}

bool GuideWorker::waitForExit(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(exit_->mutex);
        // On a timeout the thread stays joinable, so the caller can wait again or abandon it.
        if (!exit_->cv.wait_for(lock, timeout, [this] { return exit_->exited; }))
            return false;
    }
    if (thread_.joinable())
        thread_.join();
    return true;
}

void GuideWorker::abandon()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.detach();
}

}  // namespace nuvaro
