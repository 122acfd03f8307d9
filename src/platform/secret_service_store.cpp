// libsecret (through GLib) first: its headers use names that Qt defines as macros. The calls by
// object path answer from the service itself, never from proxies cached in this process (whose
// properties would only follow the service inside a running GLib main loop).
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include "platform/secret_service_store.h"

#include <QByteArray>
#include <QList>
#include <cstring>

namespace nuvaro::platform {

namespace {

const SecretSchema* itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s;
        std::memset(&s, 0, sizeof s);
        s.name = "org.quillbay.Nuvaro.Item";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "name";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

template <typename T>
struct GObjectRef {
    T* ptr = nullptr;
    ~GObjectRef()
    {
        if (ptr)
            g_object_unref(ptr);
    }
};

struct Attributes {
    explicit Attributes(const QString& name) : nameBytes(name.toUtf8())
    {
        table = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(table, const_cast<char*>("name"), nameBytes.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    QByteArray nameBytes;
    GHashTable* table;
};

SecretService* service()
{
    ErrorHolder e;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e.error);
    if (!s)
        throw KeyStoreError("keychain_unavailable");
    return s;
}

QByteArray collectionOf(const QByteArray& itemPath) { return itemPath.left(itemPath.lastIndexOf('/')); }

// The object path of the default collection; empty when the service has none.
QByteArray defaultCollectionPath(SecretService* s)
{
    ErrorHolder e;
    gchar* path = secret_service_read_alias_dbus_path_sync(s, SECRET_COLLECTION_DEFAULT, nullptr, &e.error);
    if (e.error)
        throw KeyStoreError("keychain_failed");
    const QByteArray result = path && std::strcmp(path, "/") != 0 ? QByteArray(path) : QByteArray();
    g_free(path);
    return result;
}

// Asks the service (not a cached proxy) whether a collection is locked.
bool collectionLocked(SecretService* s, const QByteArray& path)
{
    ErrorHolder e;
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(s)), g_dbus_proxy_get_name(G_DBUS_PROXY(s)), path.constData(),
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &e.error);
    if (!reply)
        throw KeyStoreError("keychain_failed");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

// Every item of the name in every collection of the service, as the service reports it: an item
// in a locked collection is reported as locked, not left out.
struct Found {
    QByteArray path;
    bool locked;
};

QList<Found> findAll(SecretService* s, const QString& name)
{
    Attributes attributes(name);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    ErrorHolder e;
    if (!secret_service_search_for_dbus_paths_sync(s, itemSchema(), attributes.table, nullptr, &unlocked, &locked,
                                                   &e.error))
        throw KeyStoreError("keychain_failed");
    QList<Found> found;
    for (gchar** p = unlocked; p && *p; ++p)
        found.append({QByteArray(*p), false});
    for (gchar** p = locked; p && *p; ++p)
        found.append({QByteArray(*p), true});
    g_strfreev(unlocked);
    g_strfreev(locked);
    return found;
}

// The one item that stands for the name: the default collection's first, then one in another
// collection, an unlocked one before a locked one in each. Nothing when no collection holds one.
std::optional<Found> chosen(const QList<Found>& found, const QByteArray& defaultPath)
{
    std::optional<Found> best;
    int bestRank = 4;
    for (const Found& f : found) {
        const int rank = (collectionOf(f.path) == defaultPath && !defaultPath.isEmpty() ? 0 : 2) + (f.locked ? 1 : 0);
        if (rank < bestRank) {
            best = f;
            bestRank = rank;
        }
    }
    return best;
}

SecretCollection* collectionAt(SecretService* s, const QByteArray& path)
{
    ErrorHolder e;
    SecretCollection* c =
        secret_collection_new_for_dbus_path_sync(s, path.constData(), SECRET_COLLECTION_NONE, nullptr, &e.error);
    if (!c)
        throw KeyStoreError("keychain_failed");
    return c;
}

}  // namespace

std::optional<QString> SecretServiceStore::read(const QString& name)
{
    GObjectRef<SecretService> s{service()};
    const QByteArray defaultPath = defaultCollectionPath(s.ptr);
    const std::optional<Found> item = chosen(findAll(s.ptr, name), defaultPath);
    if (!item) {
        // No collection holds the item. A locked default collection is still a failure: it is where
        // the item would be made.
        if (defaultPath.isEmpty())
            throw KeyStoreError("keychain_unavailable");
        if (collectionLocked(s.ptr, defaultPath))
            throw KeyStoreError("keychain_locked");
        return std::nullopt;
    }
    if (item->locked)
        throw KeyStoreError("keychain_locked");

    ErrorHolder e;
    SecretValue* value = secret_service_get_secret_for_dbus_path_sync(s.ptr, item->path.constData(), nullptr, &e.error);
    if (e.error) {
        const bool lockedNow = e.error->domain == SECRET_ERROR && e.error->code == SECRET_ERROR_IS_LOCKED;
        throw KeyStoreError(lockedNow ? "keychain_locked" : "keychain_failed");
    }
    if (!value)
        throw KeyStoreError("keychain_locked");  // an item whose secret could not be loaded is not "no item"
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    const QString result = QString::fromUtf8(text, qsizetype(length));
    secret_value_unref(value);
    return result;
}

void SecretServiceStore::write(const QString& name, const QString& text)
{
    GObjectRef<SecretService> s{service()};
    const QByteArray defaultPath = defaultCollectionPath(s.ptr);
    const std::optional<Found> existing = chosen(findAll(s.ptr, name), defaultPath);
    if (existing && existing->locked)
        throw KeyStoreError("keychain_locked");
    // The item is replaced where it is; a new one goes to the default collection.
    const QByteArray target = existing ? collectionOf(existing->path) : defaultPath;
    if (target.isEmpty())
        throw KeyStoreError("keychain_unavailable");
    if (!existing && collectionLocked(s.ptr, target))
        throw KeyStoreError("keychain_locked");
    GObjectRef<SecretCollection> collection{collectionAt(s.ptr, target)};

    Attributes attributes(name);
    const QByteArray textBytes = text.toUtf8();
    SecretValue* value = secret_value_new(textBytes.constData(), textBytes.size(), "text/plain");
    const QByteArray label = (QStringLiteral("Nuvaro: ") + name).toUtf8();
    ErrorHolder e;
    SecretItem* item = secret_item_create_sync(collection.ptr, itemSchema(), attributes.table, label.constData(), value,
                                               SECRET_ITEM_CREATE_REPLACE, nullptr, &e.error);
    secret_value_unref(value);
    if (!item)
        throw KeyStoreError("keychain_failed");
    g_object_unref(item);
}

void SecretServiceStore::remove(const QString& name)
{
    GObjectRef<SecretService> s{service()};
    const QList<Found> found = findAll(s.ptr, name);
    // Nothing is removed while a copy stays out of reach: a later read would still meet it.
    for (const Found& f : found)
        if (f.locked)
            throw KeyStoreError("keychain_locked");
    bool failed = false;
    for (const Found& f : found) {
        ErrorHolder e;
        if (!secret_service_delete_item_dbus_path_sync(s.ptr, f.path.constData(), nullptr, &e.error))
            failed = true;
    }
    if (failed)
        throw KeyStoreError("keychain_failed");
}

}  // namespace nuvaro::platform
