/*
 * Hashes bytes with OpenSSL's one-shot EVP call and hex-encodes the digest; the text overload
 * encodes as UTF-8 and delegates to the byte one.
 */
#include "base/sha256.h"

#include <openssl/evp.h>

namespace nuvaro {

QString sha256Hex(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString sha256Hex(const QString& text) { return sha256Hex(text.toUtf8()); }

}  // namespace nuvaro
