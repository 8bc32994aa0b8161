#pragma once

// The encryption choices of the connection forms and the rules that keep their controls consistent. The
// TLS sections (extensions/views) own the controls and ask these rules; nothing here knows a widget.

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

struct TLSMode {
    QString value;  // the engine's mode word
    QString title;  // what the popup shows

    bool operator==(const TLSMode&) const = default;
};

namespace TLSModes {

// The mode words, as the engine takes them.
inline const QString prefer = QStringLiteral("prefer");
inline const QString require = QStringLiteral("require");
inline const QString verifyCa = QStringLiteral("verify-ca");
inline const QString verifyFull = QStringLiteral("verify-full");
inline const QString disable = QStringLiteral("disable");

// The shared table of the five modes; a family whose popup words them otherwise, or offers fewer, keeps its
// own table beside its description (`tlsModes()`).
const QList<TLSMode>& modes();

// The popup index of the first mode with this word in any letter case; 0 when none has it.
int indexOf(const QList<TLSMode>& table, const QString& value);
// The index a load selects: the mode's (in any case), the strictest for no mode, the first for a word the
// table lacks (a popup that can show `unlisted` selects that entry instead).
int loadedIndex(const QList<TLSMode>& table, const std::optional<QString>& mode);

// The strictest mode of every table: a trusted CA and a matching host name.
QString strictest();
// A listed connection's mode for its form: the table's spelling of a word it has in any case, a word it
// lacks as it is (a newer engine's; it is sent back unchanged unless another is picked), the strictest
// for none, so that an edit never loosens a connection by guessing.
QString loadedMode(const QList<TLSMode>& table, const std::optional<QString>& mode);
// The entry a popup shows for a stored word its table lacks, titled with the word itself; none for a word
// the table has.
std::optional<TLSMode> unlisted(const QList<TLSMode>& table, const QString& mode);
// What selecting a listed connection says about its mode: that none was stored and the form shows the
// strictest, or that its word is not one of the table's and is kept. None when the table has it.
std::optional<QString> loadNote(const QList<TLSMode>& table, const std::optional<QString>& mode);
// The mode word at a popup index; the first for an index below 0 (no selection).
QString valueAt(const QList<TLSMode>& table, int index);

// The insecure checkbox after the mode changed: off and disabled for "disable", on for the two modes that
// do not check the certificate, off for the verifying ones.
struct InsecureBox {
    bool enabled = true;
    bool checked = false;

    bool operator==(const InsecureBox&) const = default;
};
InsecureBox insecureBox(const QString& mode);

// The mode after the user ticked or unticked the insecure box: "require" when a verifying mode was ticked
// insecure, "verify-full" when a non-verifying one was unticked; otherwise none (nothing changes).
std::optional<QString> modeAfterInsecure(bool checked, const QString& mode);

// The mode a stored connection's older "ssl" setting stands for (PostgreSQL and MySQL).
QString legacyMode(const std::optional<QString>& ssl);

}  // namespace TLSModes

// SQL Server's encryption choice: a popup of three entries and a trust checkbox, mapped to one mode word.
// A loaded word is kept as it was until the user changes the popup or the box, so that a stored
// "disable" or "verify-ca" is not saved back as the word the controls would map to.
class SqlServerEncryption {
public:
    static const QList<TLSMode>& encryptions();  // "optional", "mandatory", "strict"

    // The controls for a mode word in any case: "prefer" and "disable" show Optional, "strict" Strict,
    // every other word Mandatory; trust ticked exactly for "require". No word loads as "verify-full",
    // Mandatory with the certificate checked.
    void load(const std::optional<QString>& mode);
    // The user picked an entry or clicked the box.
    void chooseEncryption(int index);
    void setTrust(bool trusted);

    int encryptionIndex() const { return index_; }
    bool trust() const { return trust_; }
    // The box is usable only under Mandatory; its tick is kept meanwhile.
    bool trustEnabled() const { return index_ == 1; }
    // The loaded word until the user changed something, then Optional "prefer", Strict "strict",
    // Mandatory "require" with trust and "verify-full" without.
    QString mode() const;

private:
    int index_ = 1;
    bool trust_ = false;
    std::optional<QString> loaded_ = QStringLiteral("verify-full");
};

}  // namespace quenmar
