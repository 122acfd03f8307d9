// libsecret (through GLib) first: its headers use names that Qt defines as macros.
#include <libsecret/secret.h>

#include "platform/secret_service_store.h"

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

SecretService* service()
{
    ErrorHolder e;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e.error);
    if (!s)
        throw KeyStoreError("keychain_unavailable");
    return s;
}

// The default collection, which must exist and be unlocked: a locked collection answers a
// search with nothing and no error, which must never pass for "no item".
SecretCollection* unlockedDefaultCollection(SecretService* s)
{
    ErrorHolder e;
    SecretCollection* c = secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                           nullptr, &e.error);
    if (e.error)
        throw KeyStoreError("keychain_failed");
    if (!c)
        throw KeyStoreError("keychain_unavailable");
    if (secret_collection_get_locked(c)) {
        g_object_unref(c);
        throw KeyStoreError("keychain_locked");
    }
    return c;
}

GHashTable* attributesFor(const QString& name, QByteArray& storage)
{
    storage = name.toUtf8();
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attrs, const_cast<char*>("name"), storage.data());
    return attrs;
}

}  // namespace

std::optional<QString> SecretServiceStore::read(const QString& name)
{
    GObjectRef<SecretService> s{service()};
    GObjectRef<SecretCollection> collection{unlockedDefaultCollection(s.ptr)};

    QByteArray nameBytes;
    GHashTable* attrs = attributesFor(name, nameBytes);
    ErrorHolder e;
    GList* items = secret_collection_search_sync(collection.ptr, itemSchema(), attrs,
                                                 SecretSearchFlags(SECRET_SEARCH_LOAD_SECRETS), nullptr, &e.error);
    g_hash_table_unref(attrs);
    if (e.error)
        throw KeyStoreError("keychain_failed");

    std::optional<QString> result;
    bool lockedItem = false;
    if (items) {
        auto* item = static_cast<SecretItem*>(items->data);
        if (secret_item_get_locked(item)) {
            lockedItem = true;
        } else if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* text = secret_value_get(value, &length);
            result = QString::fromUtf8(text, qsizetype(length));
            secret_value_unref(value);
        } else {
            lockedItem = true;  // an item whose secret could not be loaded is not "no item"
        }
    }
    g_list_free_full(items, g_object_unref);
    if (lockedItem)
        throw KeyStoreError("keychain_locked");
    return result;
}

void SecretServiceStore::write(const QString& name, const QString& text)
{
    GObjectRef<SecretService> s{service()};
    GObjectRef<SecretCollection> collection{unlockedDefaultCollection(s.ptr)};

    QByteArray nameBytes;
    GHashTable* attrs = attributesFor(name, nameBytes);
    const QByteArray textBytes = text.toUtf8();
    SecretValue* value = secret_value_new(textBytes.constData(), textBytes.size(), "text/plain");
    const QByteArray label = (QStringLiteral("Nuvaro: ") + name).toUtf8();
    ErrorHolder e;
    SecretItem* item = secret_item_create_sync(collection.ptr, itemSchema(), attrs, label.constData(), value,
                                               SECRET_ITEM_CREATE_REPLACE, nullptr, &e.error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    if (!item)
        throw KeyStoreError("keychain_failed");
    g_object_unref(item);
}

void SecretServiceStore::remove(const QString& name)
{
    GObjectRef<SecretService> s{service()};
    GObjectRef<SecretCollection> collection{unlockedDefaultCollection(s.ptr)};

    QByteArray nameBytes;
    GHashTable* attrs = attributesFor(name, nameBytes);
    ErrorHolder e;
    GList* items = secret_collection_search_sync(collection.ptr, itemSchema(), attrs, SECRET_SEARCH_ALL, nullptr,
                                                 &e.error);
    g_hash_table_unref(attrs);
    if (e.error)
        throw KeyStoreError("keychain_failed");
    bool failed = false;
    for (GList* l = items; l; l = l->next) {
        ErrorHolder de;
        if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), nullptr, &de.error))
            failed = true;
    }
    g_list_free_full(items, g_object_unref);
    if (failed)
        throw KeyStoreError("keychain_failed");
}

}  // namespace nuvaro::platform
