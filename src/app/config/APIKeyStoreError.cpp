/*
 * Turns a keyring failure into the sentence the user reads. Whether an operation is set decides
 * the wording: connectionSecret sets it along with the account, and message then names the secret,
 * what was being done and, through reason, why it failed. Errors without an operation get the
 * API-key wording with the bare status number.
 */
#include "app/config/APIKeyStoreError.h"

#include "app/config/ConnectionSecretName.h"
#include "platform/Keychain.h"

namespace quenmar {

APIKeyStoreError APIKeyStoreError::connectionSecret(std::int32_t status, Operation operation,
                                                    QString account) {
    APIKeyStoreError error(Case::keychain, status);
    error.operation_ = operation;
    error.account_ = std::move(account);
    return error;
}

QString APIKeyStoreError::message() const {
    // Tested first because a missing key has no operation either and would otherwise be reported
    // as a keyring failure with status 0.
    if (kind_ == Case::missing) return QStringLiteral("Enter an API key before enabling authentication.");
    if (!operation_)
        return QStringLiteral("Could not access the API key in the keyring (status %1).").arg(status_);

    QString subject = account_.isEmpty() ? QStringLiteral("the connection secrets")
                                         : ConnectionSecretName::of(account_).text();
    // The subject opens the sentence, so "the password of prod" becomes "The password of prod".
    // Indexing the first character needs a subject that is not empty.
    subject[0] = subject[0].toUpper();
    QString done;
    switch (*operation_) {
        case Operation::read:
            done = QStringLiteral(" could not be read: ");
            break;
        case Operation::keep:
            done = QStringLiteral(" could not be kept: ");
            break;
        case Operation::remove:
            done = QStringLiteral(" could not be deleted: ");
            break;
    }
    return subject + done + reason() + QLatin1Char('.');
}

// Goes by the status alone and ignores the kind, so it fits keyring failures only: the 0 held by a
// missing-key error is no answer from the keyring.
QString APIKeyStoreError::reason() const {
    switch (status_) {
        case platform::errSecInteractionNotAllowed:
            return QStringLiteral("the keyring is locked");
        case platform::errSecUserCanceled:
            return QStringLiteral("the keyring was not unlocked");
        case platform::errSecAuthFailed:
            return QStringLiteral("the keyring refused access");
        case platform::errSecNotAvailable:
            return QStringLiteral("no keyring is available in this session");
        case platform::errSecDuplicateItem:
            return QStringLiteral("the keyring already holds an item of that name");
        case platform::errSecItemNotFound:
            return QStringLiteral("the keyring does not hold it");
        case platform::errSecParam:
            return QStringLiteral("the keyring cannot hold that name");
        case platform::errSecSuccess:
            // A read that succeeded without text to show for it.
            return QStringLiteral("the keyring holds something other than text");
        default:
            return QStringLiteral("the keyring answered with status %1").arg(status_);
    }
}

}  // namespace quenmar
