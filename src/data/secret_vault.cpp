/*
 * Seals texts with AES-256-GCM, opens them again, and loads or creates the key they depend on. The
 * QString methods are wrappers around sealUtf8() and unsealUtf8(), which take a cipher context
 * from cipherFor(); each thread keeps its own pair of contexts, tagged with the serial of the
 * vault whose key they hold. Sealed text passes through the base64 helpers on its way out and in,
 * and so does the stored key when load() reads it. An Opener lets the first caller run load() and
 * parks the others until its result or failure is there.
 */
#include "data/secret_vault.h"

#include "base/async.h"
#include "base/errors.h"

#include <QStringDecoder>
#include <array>
#include <atomic>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace nuvaro {

namespace {

constexpr int kNonce = 12;
constexpr int kTag = 16;

// Starts at 1 because a ThreadCipher uses serial 0 for "no key loaded".
std::atomic<quint64> nextSerial{1};

// Strict padded standard base64 (RFC 4648): a length that is a multiple of four, only the
// standard alphabet, "=" only as the last one or two characters. nullopt otherwise.
bool decodeBase64Into(std::string_view in, QByteArray& out)
{
    // Built once on first use. Characters outside the alphabet, "=" included, map to -1, so a "="
    // anywhere but in the padding is rejected like any other stray character.
    static const std::array<int32_t, 256> table = [] {
        std::array<int32_t, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[size_t(uchar(alphabet[i]))] = i;
        return t;
    }();
    if (in.size() % 4 != 0)
        return false;
    if (in.empty()) {
        out.resize(0);
        return true;
    }
    size_t padding = 0;
    // Looking two from the end is in range: the length is a multiple of four and not zero, so at
    // least 4.
    if (in.back() == '=')
        padding = in[in.size() - 2] == '=' ? 2 : 1;
    const size_t groups = in.size() / 4;
    // For "TWE=" there is one group with one padding character, giving 2 bytes. The values 19, 22
    // and 4 combine to 0x4D6100, of which 0x4D and 0x61 ("Ma") are stored.
    out.resize(qsizetype(groups * 3 - padding));
    auto* o = reinterpret_cast<uchar*>(out.data());
    const auto* p = reinterpret_cast<const uchar*>(in.data());
    // Every group but the last: four alphabet characters. Any -1 makes the OR negative.
    int32_t bad = 0;
    // Checking once after the loop keeps branches out of it. Bytes from a bad group are written
    // before the check, so out holds no usable data when the function returns false.
    for (size_t g = 0; g + 1 < groups; ++g, p += 4, o += 3) {
        const int32_t a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
        bad |= a | b | c | d;
        const uint32_t n = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
        o[0] = uchar(n >> 16);
        o[1] = uchar(n >> 8);
        o[2] = uchar(n);
    }
    if (bad < 0)
        return false;
    // p now points at the last group. Only the characters counted as padding are replaced by 0;
    // the rest must still be in the alphabet.
    const int32_t a = table[p[0]], b = table[p[1]];
    const int32_t c = padding == 2 ? 0 : table[p[2]];
    const int32_t d = padding >= 1 ? 0 : table[p[3]];
    if ((a | b | c | d) < 0)
        return false;
    const uint32_t n = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    o[0] = uchar(n >> 16);
    if (padding < 2)
        o[1] = uchar(n >> 8);
    if (padding < 1)
        o[2] = uchar(n);
    return true;
}

std::optional<QByteArray> decodeBase64(std::string_view in)
{
    QByteArray out;
    if (!decodeBase64Into(in, out))
        return std::nullopt;
    return out;
}

QString encodeBase64(const uchar* data, int size)
{
    // Four characters for each started group of three bytes: 28 bytes give 40. EVP_EncodeBlock
    // also writes a closing zero byte, which lands on the terminator that QByteArray keeps behind
    // its data.
    QByteArray out(4 * ((size + 2) / 3), Qt::Uninitialized);
    EVP_EncodeBlock(reinterpret_cast<uchar*>(out.data()), data, size);
    return QString::fromLatin1(out);
}

[[noreturn]] void sealFailed() { throw CodedError(QStringLiteral("seal_failed")); }
// One code stands for every cause, so a caller can't tell bad base64 from a wrong key or a context
// that doesn't match.
[[noreturn]] void unsealFailed() { throw CodedError(QStringLiteral("unseal_failed")); }

const EVP_CIPHER* gcm()
{
    // Fetched once and kept for the whole process, as a fetch is a lookup too costly to repeat for
    // each text. It can be null, which cipherFor() checks.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// Cipher contexts of this thread with the key schedule already set up, so that one seal costs
// only the nonce set-up and the pass over the text.
struct ThreadCipher {
    EVP_CIPHER_CTX* enc = nullptr;
    EVP_CIPHER_CTX* dec = nullptr;
    quint64 serial = 0;
    ThreadCipher() : enc(EVP_CIPHER_CTX_new()), dec(EVP_CIPHER_CTX_new()) {}
    ~ThreadCipher()
    {
        EVP_CIPHER_CTX_free(enc);
        EVP_CIPHER_CTX_free(dec);
    }
};

// Returns this thread's contexts loaded with the given key. A matching serial skips the set-up; a
// thread that alternates between two vaults loads the key anew at each change. The key must be 32
// bytes long, which callers check first, because OpenSSL reads that many without knowing the
// length.
ThreadCipher& cipherFor(quint64 serial, const QByteArray& key)
{
    thread_local ThreadCipher tc;
    if (tc.serial != serial) {
        // Cleared before the set-up: if only one of the two contexts takes the new key, the pair
        // must not pass for the old vault's on the next call.
        tc.serial = 0;
        const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
        if (!tc.enc || !tc.dec || !gcm() || EVP_EncryptInit_ex2(tc.enc, gcm(), k, nullptr, nullptr) != 1 ||
            EVP_DecryptInit_ex2(tc.dec, gcm(), k, nullptr, nullptr) != 1)
            throw CodedError(QStringLiteral("vault_unavailable"));
        tc.serial = serial;
    }
    return tc;
}

}  // namespace

// Each vault constructed here draws its own serial. An address would not do as a mark, since a
// later vault can be placed where a destroyed one was.
SecretVault::SecretVault(QByteArray key, bool backgroundBatches)
    : key_(std::move(key)), backgroundBatches_(backgroundBatches), serial_(nextSerial.fetch_add(1))
{
}

SecretVault::~SecretVault() { key_.fill('\0'); }

QString SecretVault::sealNow(const QString& plain, const QString& context) const
{
    return sealUtf8(plain.toUtf8(), context.toUtf8());
}

QString SecretVault::sealUtf8(const QByteArray& plain, const QByteArray& context) const
{
    // A wrong key length is reported at use, not in the constructor, and before cipherFor() reads
    // the key.
    if (key_.size() != 32)
        sealFailed();
    ThreadCipher& tc = cipherFor(serial_, key_);
    // Sealing adds 28 bytes: a text of 10 bytes takes 38, which is 52 characters in base64.
    QByteArray out(kNonce + plain.size() + kTag, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce for each text, written straight into the output. GCM loses its protection if a
    // nonce is repeated under one key, so it must not be cached or derived from the text.
    if (RAND_bytes(o, kNonce) != 1)
        sealFailed();
    int len = 0;
    // Null cipher and key keep what cipherFor() loaded; setting the nonce alone also starts a new
    // message, whatever state an earlier one left.
    if (EVP_EncryptInit_ex2(tc.enc, nullptr, nullptr, o, nullptr) != 1)
        sealFailed();
    // A null output marks the input as associated data. It has to be fed before the text.
    if (!context.isEmpty() &&
        EVP_EncryptUpdate(tc.enc, nullptr, &len, reinterpret_cast<const unsigned char*>(context.constData()),
                          int(context.size())) != 1)
        sealFailed();
    if (!plain.isEmpty() && EVP_EncryptUpdate(tc.enc, o + kNonce, &len,
                                              reinterpret_cast<const unsigned char*>(plain.constData()),
                                              int(plain.size())) != 1)
        sealFailed();
    // GCM adds no padding, so nothing is written here, but the tag can only be read after this
    // call.
    if (EVP_EncryptFinal_ex(tc.enc, o + kNonce + plain.size(), &len) != 1)
        sealFailed();
    if (EVP_CIPHER_CTX_ctrl(tc.enc, EVP_CTRL_GCM_GET_TAG, kTag, o + kNonce + plain.size()) != 1)
        sealFailed();
    return encodeBase64(o, int(out.size()));
}

QByteArray SecretVault::unsealUtf8(std::string_view sealed, std::string_view context) const
{
    if (key_.size() != 32)
        unsealFailed();
    // A per-thread buffer: unsealing many rows in a row allocates only the plain texts.
    thread_local QByteArray bytes;
    if (!decodeBase64Into(sealed, bytes))
        unsealFailed();
    // Keeps n from going negative. Exactly 28 bytes is valid and stands for an empty text.
    if (bytes.size() < kNonce + kTag)
        unsealFailed();
    ThreadCipher& tc = cipherFor(serial_, key_);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = int(bytes.size()) - kNonce - kTag;
    QByteArray plain(n, Qt::Uninitialized);
    int len = 0;
    if (EVP_DecryptInit_ex2(tc.dec, nullptr, nullptr, b, nullptr) != 1)
        unsealFailed();
    if (!context.empty() && EVP_DecryptUpdate(tc.dec, nullptr, &len,
                                              reinterpret_cast<const unsigned char*>(context.data()),
                                              int(context.size())) != 1)
        unsealFailed();
    // The bytes written here are not yet verified; they must not leave this method before the
    // final call succeeds.
    if (n > 0 && EVP_DecryptUpdate(tc.dec, reinterpret_cast<unsigned char*>(plain.data()), &len, b + kNonce, n) != 1)
        unsealFailed();
    // The expected tag must be set before the final call, which compares it. The const_cast only
    // satisfies the signature, as the tag is read and not changed.
    if (EVP_CIPHER_CTX_ctrl(tc.dec, EVP_CTRL_GCM_SET_TAG, kTag, const_cast<unsigned char*>(b + kNonce + n)) != 1)
        unsealFailed();
    // Fails when the key, nonce, context, cipher text or tag differs from the sealing, and the
    // exception then discards the decrypted bytes.
    if (EVP_DecryptFinal_ex(tc.dec, reinterpret_cast<unsigned char*>(plain.data()) + n, &len) != 1)
        unsealFailed();
    return plain;
}

QString SecretVault::unsealNow(const QString& sealed, const QString& context) const
{
    const QByteArray s = sealed.toLatin1();
    const QByteArray c = context.toUtf8();
    const QByteArray plain = unsealUtf8(std::string_view(s.constData(), size_t(s.size())),
                                        std::string_view(c.constData(), size_t(c.size())));
    // Stateless makes a sequence cut off at the end count as an error, instead of being held back
    // for a following call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(plain);
    if (decoder.hasError())
        unsealFailed();
    return text;
}

QCoro::Task<QString> SecretVault::seal(QString plain, QString context) const { co_return sealNow(plain, context); }

QCoro::Task<QString> SecretVault::unseal(QString sealed, QString context) const
{
    co_return unsealNow(sealed, context);
}

// Static and given the key, so that a job on a worker doesn't depend on the calling vault still
// existing. The local vault has its own serial, so each batch sets up the key once on its thread.
// If one record fails, the exception ends the batch without a partial list.
QStringList SecretVault::sealEntries(const QByteArray& key, const QList<SealRecord>& records)
{
    SecretVault local(key, false);
    QStringList out;
    out.reserve(records.size());
    for (const SealRecord& r : records)
        out << local.sealNow(r.text, r.context);
    return out;
}

QCoro::Task<QStringList> SecretVault::sealBatch(QList<SealRecord> records) const
{
    if (!backgroundBatches_)
        co_return sealEntries(key_, records);
    // The worker gets its own copies of the key bytes and the records.
    QByteArray key(key_.constData(), key_.size());
    auto job = [key, records = std::move(records)]() { return sealEntries(key, records); };
    co_return co_await runOnWorker(std::move(job));
}

QCoro::Task<std::shared_ptr<SecretVault>> SecretVault::load(KeychainStore& keychain)
{
    const QString item = QString::fromLatin1(kKeyItem);
    // A failing, locked or unreachable store fails here: only a definite "no item" makes a key.
    std::optional<QString> stored = co_await keychain.read(item);
    if (!stored) {
        QByteArray key(32, Qt::Uninitialized);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 32) != 1)
            throw CodedError(QStringLiteral("vault_unavailable"));
        stored = QString::fromLatin1(key.toBase64());
        // The write is awaited before any vault exists: if it throws, no caller gets a vault whose
        // key was not stored. A new key then goes through the same decoding as one read back.
        co_await keychain.write(item, *stored);
    }
    const QByteArray storedBytes = stored->toLatin1();
    const std::optional<QByteArray> decoded =
        decodeBase64(std::string_view(storedBytes.constData(), size_t(storedBytes.size())));
    // The comparison catches characters that Latin-1 can't hold, which the conversion above would
    // have altered or lost.
    if (!decoded || QString::fromLatin1(storedBytes) != *stored)
        throw CodedError(QStringLiteral("vault_key_invalid"));
    co_return std::make_shared<SecretVault>(*decoded, true);
}

// Result of one load, shared between the loading coroutine and those that wait. vault and error
// are written once, together with done, and not changed afterwards.
struct SecretVault::Opener::State {
    std::mutex mutex;
    bool done = false;
    std::shared_ptr<SecretVault> vault;
    std::exception_ptr error;
    std::vector<std::pair<std::coroutine_handle<>, QPointer<QObject>>> waiters;
};

namespace {
struct OpenWaiter {
    std::shared_ptr<SecretVault::Opener::State> state;
    bool await_ready()
    {
        std::lock_guard lock(state->mutex);
        return state->done;
    }
    bool await_suspend(std::coroutine_handle<> h)
    {
        std::lock_guard lock(state->mutex);
        // The load may have finished since await_ready(). Without this second look the handle
        // would join a list that has already been emptied and would not be resumed; returning
        // false continues at once.
        if (state->done)
            return false;
        state->waiters.emplace_back(h, QPointer<QObject>(detail::threadContext()));
        return true;
    }
    void await_resume() {}
};
}  // namespace

QCoro::Task<std::shared_ptr<SecretVault>> SecretVault::Opener::open()
{
    std::shared_ptr<State> state;
    bool first = false;
    {
        // Whoever creates the state becomes the loader. state_ is not reset, so later callers find
        // the same result, success or failure.
        std::lock_guard lock(mutex_);
        if (!state_) {
            state_ = std::make_shared<State>();
            first = true;
        }
        state = state_;
    }
    if (first) {
        std::shared_ptr<SecretVault> vault;
        std::exception_ptr error;
        try {
            vault = co_await load(keychain_);
        } catch (...) {
            // Caught so that the waiting callers are still woken; each caller, this one included,
            // gets it rethrown below.
            error = std::current_exception();
        }
        std::vector<std::pair<std::coroutine_handle<>, QPointer<QObject>>> waiters;
        {
            // Setting done and taking the waiters under one lock leaves no gap: a caller is either
            // in the swapped list or sees done.
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->vault = vault;
            state->error = error;
            waiters.swap(state->waiters);
        }
        for (auto& [h, ctx] : waiters)
            detail::postTo(ctx.data(), [h = h]() { h.resume(); });
    } else {
        OpenWaiter finished{state};
        co_await finished;
    }
    // Read without the lock: every path here comes after done was set under the mutex, and the
    // fields stay unchanged from then on.
    if (state->error)
        std::rethrow_exception(state->error);
    std::shared_ptr<SecretVault> shared = state->vault;  // a copy: the state keeps its own
    co_return shared;
}

QCoro::Task<std::shared_ptr<SecretVault>> SecretVault::open()
{
    static Opener opener(KeychainStore::platform());
    co_return co_await opener.open();
}

}  // namespace nuvaro
