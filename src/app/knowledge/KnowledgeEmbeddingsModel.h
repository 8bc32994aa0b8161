#pragma once

// What the Embeddings block shows and does, without widgets: the form on screen, the last state applied,
// the fields the user changed and has not saved, the Advanced disclosure, whether a key is stored, and the
// result line. Every refresh pass computes a look (what each control shows, whether it is hidden or
// enabled); the view draws it. Edits come in from the view; Save and Test go out through onSave and onTest.
// Main thread only.

#include "app/knowledge/core/KnowledgeEmbeddingForm.h"
#include "app/knowledge/core/KnowledgeEmbeddingState.h"
#include "app/ui/StatusText.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

// Everything one refresh pass (and the result line) sets.
struct KnowledgeEmbeddingsLook {
    // One row of the field grid.
    struct Field {
        bool enabled = true;
        QString lock;  // "Set by your organization", or empty

        bool operator==(const Field&) const = default;
    };

    QString privacy;
    bool serviceRowsShown = false;   // the nine service rows
    bool advancedRowsShown = false;  // the six advanced rows
    bool disclosureShown = false;    // also the Test button and the note on what is sent
    QMap<QString, Field> fields;     // by field name
    bool modeEnabled = true;
    QString modeLock;
    bool serviceItemEnabled = true;  // the "Organization service" choice
    QString notice;                  // red; hidden when empty
    bool saveEnabled = true;
    bool testEnabled = true;
    QString keyPlaceholder;
    ui::StatusText result;  // hidden when empty

    bool operator==(const KnowledgeEmbeddingsLook&) const = default;
};

class KnowledgeEmbeddingsModel final : public QObject {
    Q_OBJECT

public:
    // One row of the field grid: its field name, label and example text.
    struct FieldRow {
        QString name;
        QString label;
        QString placeholder;  // empty for the choices
        bool advanced = false;
    };

    static inline const QString setByOrganization = QStringLiteral("Set by your organization");
    static inline const QString builtInPrivacy =
        QStringLiteral("Built-in model. Your documents and questions stay on this computer.");
    static inline const QString sendsNote = QStringLiteral(
        "Save sends nothing and changes no source. Test sends built-in sample sentences (three statements "
        "and one question) and nothing from your documents or questions.");
    static inline const QString notLoaded = QStringLiteral("The embedding settings have not loaded yet.");
    static inline const QString testNeedsSave = QStringLiteral(
        "Test checks the saved settings, not the ones on screen. Save first, then press Test.");

    // The fifteen grid rows in order: nine service rows, then six advanced ones.
    static const QList<FieldRow>& fieldRows();
    // The choices of the three pop-ups, in the order of their cases.
    static QStringList modeItems();
    static QStringList encodingItems();
    static QStringList inputCheckItems();

    explicit KnowledgeEmbeddingsModel(QObject* parent = nullptr);

    const KnowledgeEmbeddingForm& form() const { return form_; }
    const std::optional<KnowledgeEmbeddingState>& state() const { return state_; }
    const QSet<QString>& dirty() const { return dirty_; }
    bool advancedOpen() const { return advancedOpen_; }
    // What the last refresh pass (and the result line and busy flag since) set.
    const KnowledgeEmbeddingsLook& look() const { return look_; }

    // Keeps the state and fills every field it locks, and every field the user has not changed, from it.
    void apply(const KnowledgeEmbeddingState& state, bool keySaved);
    // Forgets the changes of the fields that still show what was saved.
    void markSaved(const KnowledgeEmbeddingForm& saved);
    // The result line.
    void show(const ui::StatusText& result);
    // While the pane runs an action, Save and Test are off whatever the block's own rule says.
    void setBusy(bool busy);

    // The user's edits. A text changes the form without a refresh; a choice refreshes.
    void editText(const QString& field, const QString& text);
    // "mode", "encoding" or "inputContract", with the chosen item's index.
    void choose(const QString& field, int index);
    void setAdvancedOpen(bool open);

    // Save hands over the form as it stands, unless a service lacks a field it needs: then the result
    // line names the first such field and nothing is handed over. Test does only while the service settings
    // on screen are the saved ones (the engine tests what it holds); otherwise it says so in the result line.
    void save();
    void test();

    std::function<void(const KnowledgeEmbeddingForm&)> onSave;
    std::function<void(const KnowledgeEmbeddingForm&)> onTest;

signals:
    // After every refresh pass, result line and busy change.
    void changed();

private:
    void markDirty(const QString& field);
    bool isLocked(const QString& field) const;
    void refresh();
    void updateButtons();

    KnowledgeEmbeddingForm form_;
    std::optional<KnowledgeEmbeddingState> state_;
    QSet<QString> dirty_;
    bool advancedOpen_ = false;
    bool keySaved_ = false;
    bool busy_ = false;
    bool saveAllowed_ = true;
    KnowledgeEmbeddingsLook look_;
};

}  // namespace quenmar
