#include "platform/linux/SecretServiceKeychain.h"

#include "common/Utf8.h"

#include <QLibrary>
#include <QLoggingCategory>

// GLib headers use "signals" as a field name; Qt's macro of that name must not be in the way.
#undef signals
// For the object-path calls: creating a collection by path tells a dismissed prompt from a failure.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <vector>

namespace quenmar::platform {
namespace {

Q_LOGGING_CATEGORY(lcKeychain, "quenmar.keychain")

// libsecret, with the GIO library under it, is loaded by the first keyring call (which runs off the main
// thread) rather than mapped and relocated at every launch.
#define QUENMAR_SECRET_CALLS(X)                        \
    X(secret_collection_for_alias_sync)                \
    X(secret_collection_get_locked)                    \
    X(secret_collection_new_for_dbus_path_sync)        \
    X(secret_item_create_sync)                         \
    X(secret_item_delete_sync)                         \
    X(secret_item_get_attributes)                      \
    X(secret_item_get_label)                           \
    X(secret_item_get_secret)                          \
    X(secret_item_load_secret_sync)                    \
    X(secret_item_new_for_dbus_path_sync)              \
    X(secret_item_set_attributes_sync)                 \
    X(secret_item_set_label_sync)                      \
    X(secret_item_set_secret_sync)                     \
    X(secret_service_create_collection_dbus_path_sync) \
    X(secret_service_get_sync)                         \
    X(secret_service_search_for_dbus_paths_sync)       \
    X(secret_service_unlock_dbus_paths_sync)           \
    X(secret_service_unlock_sync)                      \
    X(secret_value_get)                                \
    X(secret_value_new)                                \
    X(secret_value_unref)                              \
    X(secret_error_get_quark)                          \
    X(g_io_error_quark)                                \
    X(g_dbus_error_quark)

struct SecretCalls {
#define QUENMAR_SECRET_CALL(name) decltype(&::name) name = nullptr;
    QUENMAR_SECRET_CALLS(QUENMAR_SECRET_CALL)
#undef QUENMAR_SECRET_CALL
};

// Null when the library or one of its calls is missing.
const SecretCalls* loadedSecretCalls() {
    static const SecretCalls* const loaded = []() -> const SecretCalls* {
        // Kept loaded for the rest of the run: GLib's types cannot be unregistered.
        static QLibrary library(QStringLiteral("secret-1"), 0);
        if (!library.load()) {
            qCWarning(lcKeychain, "the Secret Service library could not be loaded: %s",
                      qUtf8Printable(library.errorString()));
            return nullptr;
        }
        static SecretCalls table;
        bool complete = true;
#define QUENMAR_SECRET_CALL(name)                                             \
    table.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name)); \
    complete = complete && table.name;
        QUENMAR_SECRET_CALLS(QUENMAR_SECRET_CALL)
#undef QUENMAR_SECRET_CALL
        return complete ? &table : nullptr;
    }();
    return loaded;
}

// Only once `connect` succeeded, which every operation starts with.
const SecretCalls& calls() {
    return *loadedSecretCalls();
}

constexpr const char* kServiceAttribute = "service";
constexpr const char* kAccount = "account";
constexpr const char* kGeneric = "generic";
constexpr const char* kAccessible = "accessible";
constexpr const char* kAfterFirstUnlockThisDeviceOnly = "after-first-unlock-this-device-only";

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.quenmar.app.Password";
        s.flags = SECRET_SCHEMA_NONE;  // match the schema name too: other programs' items stay out of reach
        s.attributes[0] = {kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {kAccount, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {kGeneric, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[3] = {kAccessible, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const {
        if (table) g_hash_table_unref(table);
    }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const {
        if (value) calls().secret_value_unref(value);
    }
};
using Value = std::unique_ptr<SecretValue, SecretValueUnref>;

// Maps a libsecret or D-Bus failure onto a status and logs what went wrong (never any secret: libsecret's
// messages name objects and operations only). A call that failed without saying why ended in a prompt the
// user dismissed.
OSStatus failure(GError* error, const char* operation) {
    if (!error) {
        qCWarning(lcKeychain, "%s failed: the prompt was dismissed", operation);
        return errSecUserCanceled;
    }
    OSStatus status = errSecInternalComponent;
    if (error->domain == calls().secret_error_get_quark()) {
        switch (error->code) {
            case SECRET_ERROR_IS_LOCKED:
                status = errSecInteractionNotAllowed;
                break;
            case SECRET_ERROR_NO_SUCH_OBJECT:
                status = errSecItemNotFound;
                break;
            case SECRET_ERROR_ALREADY_EXISTS:
                status = errSecDuplicateItem;
                break;
            default:
                break;
        }
    } else if (g_error_matches(error, calls().g_io_error_quark(), G_IO_ERROR_CANCELLED)) {
        status = errSecUserCanceled;
    } else if (g_error_matches(error, calls().g_dbus_error_quark(), G_DBUS_ERROR_ACCESS_DENIED) ||
               g_error_matches(error, calls().g_dbus_error_quark(), G_DBUS_ERROR_AUTH_FAILED)) {
        status = errSecAuthFailed;
    } else if (error->domain == calls().g_dbus_error_quark() || error->domain == calls().g_io_error_quark()) {
        status = errSecNotAvailable;
    }
    qCWarning(lcKeychain, "%s failed (status %d): %s", operation, int(status), error->message);
    g_error_free(error);
    return status;
}

bool holdable(const QString& text) {
    return !text.contains(QChar(u'\0'));
}

Attributes newAttributes() {
    return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

void put(GHashTable* attributes, const char* key, const QByteArray& value) {
    g_hash_table_replace(attributes, g_strdup(key), g_strdup(value.constData()));
}

Attributes identity(const QString& service, const QString& account) {
    Attributes attributes = newAttributes();
    put(attributes.get(), kServiceAttribute, service.toUtf8());
    put(attributes.get(), kAccount, account.toUtf8());
    return attributes;
}

Value secretValue(const QByteArray& data) {
    // Text shows as text in the desktop's keyring manager; anything else is kept as plain bytes.
    const char* type = decodeUtf8(data) ? "text/plain" : "application/octet-stream";
    return Value(calls().secret_value_new(data.constData(), data.size(), type));
}

OSStatus connect(GRef<SecretService>& service) {
    if (!loadedSecretCalls()) return errSecNotAvailable;
    GError* error = nullptr;
    service.reset(calls().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) return failure(error, "connecting to the Secret Service");
    return errSecSuccess;
}

// The default collection, or none when the keyring has no default collection yet.
OSStatus defaultCollection(SecretService* service, GRef<SecretCollection>& collection) {
    GError* error = nullptr;
    collection.reset(calls().secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &error));
    if (error) return failure(error, "finding the default collection");
    return errSecSuccess;
}

// Creates the default collection; the keyring asks the user for the new keyring's password. A dismissed
// prompt comes back as no path or as "/" (no object), depending on the libsecret version, and without an
// error either way.
OSStatus createDefaultCollection(SecretService* service, GRef<SecretCollection>& collection) {
    Attributes properties(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr,
                                                reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Collection.Label"),
                        g_variant_ref_sink(g_variant_new_string("Default keyring")));
    GError* error = nullptr;
    gchar* path = calls().secret_service_create_collection_dbus_path_sync(
        service, properties.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, nullptr, &error);
    const bool created = path && g_strcmp0(path, "/") != 0;
    if (error || !created) {
        g_free(path);
        return failure(error, "creating the default collection");
    }
    collection.reset(calls().secret_collection_new_for_dbus_path_sync(service, path, SECRET_COLLECTION_NONE,
                                                                      nullptr, &error));
    g_free(path);
    if (!collection) return failure(error, "opening the new default collection");
    return errSecSuccess;
}

// Asks the keyring to unlock an item or collection; the keyring may prompt the user.
OSStatus unlock(SecretService* service, gpointer object) {
    GList objects{object, nullptr, nullptr};
    GList* unlocked = nullptr;
    GError* error = nullptr;
    const gint count = calls().secret_service_unlock_sync(service, &objects, nullptr, &unlocked, &error);
    g_list_free_full(unlocked, g_object_unref);
    if (error) return failure(error, "unlocking");
    return count > 0 ? errSecSuccess : errSecUserCanceled;
}

struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using Paths = std::unique_ptr<gchar*, StrvFree>;

// An object the keyring no longer has: it was deleted after a search found it (by another thread or
// program).
bool vanished(const GError* error) {
    return g_error_matches(error, calls().g_dbus_error_quark(), G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(error, calls().g_dbus_error_quark(), G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, calls().secret_error_get_quark(), SECRET_ERROR_NO_SUCH_OBJECT);
}

// A failed call on one item; errSecItemNotFound when the item was deleted since it was found.
OSStatus itemFailure(GError* error, const char* operation) {
    if (error && vanished(error)) {
        g_error_free(error);
        return errSecItemNotFound;
    }
    return failure(error, operation);
}

struct Matches {
    std::vector<GRef<SecretItem>> unlocked;
    // Items that are still locked; only their number matters.
    int locked = 0;
};

// The items matching `attributes`. The search goes by object path so that an item deleted between the
// search and the reading of its properties drops out instead of failing the whole search.
OSStatus search(SecretService* service, GHashTable* attributes, bool unlockItems, Matches& matches) {
    matches = {};
    gchar** unlockedPaths = nullptr;
    gchar** lockedPaths = nullptr;
    GError* error = nullptr;
    const gboolean searched = calls().secret_service_search_for_dbus_paths_sync(
        service, schema(), attributes, nullptr, &unlockedPaths, &lockedPaths, &error);
    const Paths unlocked(unlockedPaths);
    const Paths locked(lockedPaths);
    if (!searched) return failure(error, "searching the keyring");

    Paths opened;
    if (unlockItems && locked && *locked) {
        gchar** openedPaths = nullptr;
        (void)calls().secret_service_unlock_dbus_paths_sync(service, const_cast<const gchar**>(locked.get()),
                                                            nullptr, &openedPaths, &error);
        opened.reset(openedPaths);
        if (error) return failure(error, "unlocking");
    }
    std::vector<const gchar*> paths;
    for (gchar** path = unlocked.get(); path && *path; ++path) paths.push_back(*path);
    for (gchar** path = opened.get(); path && *path; ++path) paths.push_back(*path);
    for (gchar** path = locked.get(); path && *path; ++path) {
        if (!opened || !g_strv_contains(opened.get(), *path)) ++matches.locked;
    }

    for (const gchar* path : paths) {
        GRef<SecretItem> item(
            calls().secret_item_new_for_dbus_path_sync(service, path, SECRET_ITEM_NONE, nullptr, &error));
        if (!item) {
            if (!vanished(error)) return failure(error, "reading an item");
            g_clear_error(&error);
            continue;
        }
        matches.unlocked.push_back(std::move(item));
    }
    return errSecSuccess;
}

// The items matching `attributes`, sorted into unlocked and still locked ones. A locked collection may hide
// its items from a search, so when nothing matches and the default collection (where items are written) is
// locked, the answer is errSecInteractionNotAllowed without interaction; with interaction the collection is
// unlocked and searched again.
OSStatus find(SecretService* service, GHashTable* attributes, bool interactive, Matches& matches) {
    if (OSStatus status = search(service, attributes, interactive, matches)) return status;
    if (!matches.unlocked.empty() || matches.locked) return errSecSuccess;
    GRef<SecretCollection> collection;
    if (OSStatus status = defaultCollection(service, collection)) return status;
    if (!collection || !calls().secret_collection_get_locked(collection.get())) return errSecSuccess;
    if (!interactive) return errSecInteractionNotAllowed;
    if (OSStatus status = unlock(service, collection.get())) return status;
    return search(service, attributes, true, matches);
}

// The answer for items that stayed locked: refused without interaction, dismissed with it.
OSStatus lockedStatus(bool interactive) {
    return interactive ? errSecUserCanceled : errSecInteractionNotAllowed;
}

QByteArray attribute(GHashTable* attributes, const char* key, bool& present) {
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
    present = value != nullptr;
    return present ? QByteArray(value) : QByteArray();
}

OSStatus toItem(SecretItem* secretItem, bool withData, KeychainItem& item) {
    Attributes attributes(calls().secret_item_get_attributes(secretItem));
    bool present = false;
    item.service = QString::fromUtf8(attribute(attributes.get(), kServiceAttribute, present));
    item.account = QString::fromUtf8(attribute(attributes.get(), kAccount, present));
    const QByteArray generic = attribute(attributes.get(), kGeneric, present);
    if (present) {
        auto decoded = QByteArray::fromBase64Encoding(generic, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) item.generic = *decoded;
    }
    const QByteArray accessible = attribute(attributes.get(), kAccessible, present);
    if (present && accessible == kAfterFirstUnlockThisDeviceOnly) {
        item.accessibility = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    }
    gchar* label = calls().secret_item_get_label(secretItem);
    item.label = QString::fromUtf8(label ? label : "");
    g_free(label);
    if (!withData) return errSecSuccess;

    // errSecItemNotFound when the item was deleted since it was found.
    Value value(calls().secret_item_get_secret(secretItem));
    if (!value) {
        GError* error = nullptr;
        if (!calls().secret_item_load_secret_sync(secretItem, nullptr, &error))
            return itemFailure(error, "reading a secret");
        value.reset(calls().secret_item_get_secret(secretItem));
        if (!value) return errSecItemNotFound;
    }
    gsize length = 0;
    const gchar* bytes = calls().secret_value_get(value.get(), &length);
    item.data = QByteArray(bytes, static_cast<qsizetype>(length));
    return errSecSuccess;
}

QByteArray encodedGeneric(const QByteArray& generic) {
    return generic.toBase64();
}

OSStatus change(SecretItem* item, const QString& service, const QString& account,
                const KeychainChanges& changes) {
    GError* error = nullptr;
    if (changes.data) {
        Value value = secretValue(*changes.data);
        if (!calls().secret_item_set_secret_sync(item, value.get(), nullptr, &error)) {
            return itemFailure(error, "changing a secret");
        }
    }
    if (changes.label) {
        if (!calls().secret_item_set_label_sync(item, changes.label->toUtf8().constData(), nullptr, &error)) {
            return itemFailure(error, "changing a label");
        }
    }
    if (changes.generic) {
        // Attributes are replaced as a whole: carry over the ones that stay.
        Attributes current(calls().secret_item_get_attributes(item));
        Attributes replacement = identity(service, account);
        put(replacement.get(), kGeneric, encodedGeneric(*changes.generic));
        bool present = false;
        const QByteArray accessible = attribute(current.get(), kAccessible, present);
        if (present) put(replacement.get(), kAccessible, accessible);
        if (!calls().secret_item_set_attributes_sync(item, schema(), replacement.get(), nullptr, &error)) {
            return itemFailure(error, "changing attributes");
        }
    }
    return errSecSuccess;
}

// The unlocked items of a service and account that an update or a removal works on, unlocking them (which
// may ask the user) when needed.
OSStatus itemsToChange(const QString& service, const QString& account, Matches& matches) {
    if (!holdable(service) || !holdable(account)) return errSecParam;
    GRef<SecretService> connection;
    if (OSStatus status = connect(connection)) return status;

    Attributes attributes = identity(service, account);
    if (OSStatus status = find(connection.get(), attributes.get(), true, matches)) return status;
    if (matches.locked) return lockedStatus(true);
    if (matches.unlocked.empty()) return errSecItemNotFound;
    return errSecSuccess;
}

}  // namespace

OSStatus SecretServiceKeychain::add(const KeychainItem& item) {
    if (!holdable(item.service) || !holdable(item.account)) return errSecParam;
    std::lock_guard guard(addMutex_);
    GRef<SecretService> service;
    if (OSStatus status = connect(service)) return status;

    Attributes attributes = identity(item.service, item.account);
    Matches existing;
    if (OSStatus status = find(service.get(), attributes.get(), true, existing)) return status;
    if (!existing.unlocked.empty() || existing.locked) return errSecDuplicateItem;

    GRef<SecretCollection> collection;
    if (OSStatus status = defaultCollection(service.get(), collection)) return status;
    if (!collection) {
        if (OSStatus status = createDefaultCollection(service.get(), collection)) return status;
    }
    if (calls().secret_collection_get_locked(collection.get())) {
        if (OSStatus status = unlock(service.get(), collection.get())) return status;
    }

    if (item.generic) put(attributes.get(), kGeneric, encodedGeneric(*item.generic));
    if (item.accessibility == KeychainAccessibility::afterFirstUnlockThisDeviceOnly) {
        put(attributes.get(), kAccessible, kAfterFirstUnlockThisDeviceOnly);
    }
    // The keyring wants a label; without one the service stands in, as desktop keyring managers show it.
    const QByteArray label = item.label.value_or(item.service).toUtf8();
    Value value = secretValue(item.data.value_or(QByteArray()));
    GError* error = nullptr;
    GRef<SecretItem> created(calls().secret_item_create_sync(collection.get(), schema(), attributes.get(),
                                                             label.constData(), value.get(),
                                                             SECRET_ITEM_CREATE_NONE, nullptr, &error));
    if (!created) return failure(error, "adding an item");
    return errSecSuccess;
}

KeychainCopyResult SecretServiceKeychain::copy(const QString& service, const QString& account, bool withData,
                                               KeychainInteraction interaction) {
    if (!holdable(service) || !holdable(account)) return {errSecParam, std::nullopt};
    const bool interactive = interaction == KeychainInteraction::allowed;
    GRef<SecretService> connection;
    if (OSStatus status = connect(connection)) return {status, std::nullopt};

    Attributes attributes = identity(service, account);
    Matches matches;
    if (OSStatus status = find(connection.get(), attributes.get(), interactive, matches)) {
        return {status, std::nullopt};
    }
    if (matches.unlocked.empty()) {
        return {matches.locked ? lockedStatus(interactive) : errSecItemNotFound, std::nullopt};
    }
    KeychainItem item;
    if (OSStatus status = toItem(matches.unlocked.front().get(), withData, item))
        return {status, std::nullopt};
    return {errSecSuccess, std::move(item)};
}

OSStatus SecretServiceKeychain::update(const QString& service, const QString& account,
                                       const KeychainChanges& changes) {
    Matches matches;
    if (OSStatus status = itemsToChange(service, account, matches)) return status;

    bool changed = false;
    for (const auto& item : matches.unlocked) {
        const OSStatus status = change(item.get(), service, account, changes);
        if (status == errSecItemNotFound) continue;  // deleted meanwhile
        if (status) return status;
        changed = true;
    }
    return changed ? errSecSuccess : errSecItemNotFound;
}

OSStatus SecretServiceKeychain::remove(const QString& service, const QString& account) {
    Matches matches;
    if (OSStatus status = itemsToChange(service, account, matches)) return status;
    bool deleted = false;
    for (const auto& item : matches.unlocked) {
        GError* error = nullptr;
        if (calls().secret_item_delete_sync(item.get(), nullptr, &error)) {
            deleted = true;
            continue;
        }
        // Deleted meanwhile by another thread or program: gone either way.
        if (OSStatus status = itemFailure(error, "deleting an item"); status != errSecItemNotFound)
            return status;
    }
    return deleted ? errSecSuccess : errSecItemNotFound;
}

KeychainListResult SecretServiceKeychain::list(const QString& service, bool withData,
                                               KeychainInteraction interaction) {
    if (!holdable(service)) return {errSecParam, {}};
    const bool interactive = interaction == KeychainInteraction::allowed;
    GRef<SecretService> connection;
    if (OSStatus status = connect(connection)) return {status, {}};

    Attributes attributes = newAttributes();
    put(attributes.get(), kServiceAttribute, service.toUtf8());
    Matches matches;
    if (OSStatus status = find(connection.get(), attributes.get(), interactive, matches)) {
        return {status, {}};
    }
    if (matches.locked) return {lockedStatus(interactive), {}};
    KeychainListResult result;
    for (const auto& secretItem : matches.unlocked) {
        KeychainItem item;
        const OSStatus status = toItem(secretItem.get(), withData, item);
        if (status == errSecItemNotFound) continue;  // deleted meanwhile
        if (status) return {status, {}};
        result.items.append(std::move(item));
    }
    if (result.items.isEmpty()) result.status = errSecItemNotFound;
    return result;
}

Keychain& systemKeychain() {
    static SecretServiceKeychain keychain;
    return keychain;
}

}  // namespace quenmar::platform
