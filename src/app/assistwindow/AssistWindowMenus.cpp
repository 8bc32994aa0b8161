// The "+" menu, the system chip's menu and the files chip's menu, built afresh from the controller's state
// each time one opens, and the flow of adding files: systems and knowledge are detached first, after
// asking, since added files are asked about on their own.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assist/core/AssistFiles.h"
#include "app/ui/Dialogs.h"

#include <QPointer>

namespace quenmar {

namespace {

// From this many connections on, a group lists them in one scrolling entry.
constexpr qsizetype kMostEntries = 12;

const QString kNoSystems = QStringLiteral("No systems configured. Add one in Settings, under Extensions.");

AssistMenuEntry disabledEntry(const QString& title, const QString& toolTip = {}) {
    return {.title = title, .enabled = false, .toolTip = toolTip};
}

}  // namespace

AssistMenuEntry AssistWindowController::menuItem(const AssistAttachAction& action) {
    return {.title = action.title,
            .represented = QVariant::fromValue(AttachActionBox{action}),
            .chosen = [controller = QPointer(this)](const QVariant& represented) {
                if (controller) controller->attachMenuChosen(represented);
            }};
}

AssistMenu AssistWindowController::connectionsSubmenu(const AssistOffEntry& off,
                                                      const QList<AssistAttachAction>& actions) {
    AssistMenu menu;
    menu.entries.append(off.action ? menuItem(*off.action)
                                   : disabledEntry(off.title, off.toolTip.value_or(QString())));
    menu.entries.append(AssistMenuEntry::separator());
    if (actions.size() > kMostEntries) {
        QStringList titles;
        for (const AssistAttachAction& action : actions) titles.append(action.title);
        menu.entries.append({.kind = AssistMenuEntry::Kind::list,
                             .rows = titles,
                             .rowChosen = [controller = QPointer(this), actions](int row) {
                                 if (controller && row >= 0 && row < actions.size())
                                     controller->perform(actions[row]);
                             }});
    } else {
        for (const AssistAttachAction& action : actions) menu.entries.append(menuItem(action));
    }
    return menu;
}

AssistMenu AssistWindowController::makePlusMenu() {
    AssistMenu menu;
    const QPointer<AssistWindowController> controller(this);
    menu.entries.append({.title = QStringLiteral("Add files…"),
                         .toolTip = chipState_.attached.isEmpty()
                                        ? QString()
                                        : AssistFiles::detachQuestion(chipState_.attached),
                         .symbol = QStringLiteral("doc.badge.plus"),
                         .chosen = [controller](const QVariant&) {
                             if (controller) controller->addFilesChosen();
                         }});
    menu.entries.append(AssistMenuEntry::separator());
    const QList<AssistAttachGroup> groups =
        AssistAttachMenu::attachGroups(availableExtensions, attachedSources_);
    for (const AssistAttachGroup& group : groups)
        menu.entries.append(
            {.title = group.title,
             .submenu = std::make_shared<AssistMenu>(connectionsSubmenu(group.off, group.actions))});
    if (groups.isEmpty()) menu.entries.append(disabledEntry(kNoSystems));
    menu.entries.append(AssistMenuEntry::separator());
    menu.entries.append(menuItem(
        AssistAttachAction::prefill(QStringLiteral("Attach knowledge…"), QStringLiteral("/knowledge "))));
    if (historyAvailable && historyAvailable() && historyHandler) {
        menu.entries.append(AssistMenuEntry::separator());
        menu.entries.append({.title = QStringLiteral("History…"), .chosen = [controller](const QVariant&) {
                                 if (controller && controller->historyHandler) controller->historyHandler();
                             }});
    }
    return menu;
}

AssistMenu AssistWindowController::makeSystemMenu() {
    AssistMenu menu;
    for (const AssistAttachAction& action :
         AssistAttachMenu::detachActions(attachedSources_, availableExtensions))
        menu.entries.append(menuItem(action));
    const QList<AssistAttachGroup> groups =
        AssistAttachMenu::attachGroups(availableExtensions, attachedSources_);
    if (!menu.isEmpty() && !groups.isEmpty()) menu.entries.append(AssistMenuEntry::separator());
    const QString verb = attachedSources_.isEmpty() ? QStringLiteral("Attach ") : QStringLiteral("Switch ");
    for (const AssistAttachGroup& group : groups)
        menu.entries.append(
            {.title = verb + group.title,
             .submenu = std::make_shared<AssistMenu>(connectionsSubmenu(group.off, group.actions))});
    if (menu.isEmpty()) menu.entries.append(disabledEntry(kNoSystems));
    return menu;
}

AssistMenu AssistWindowController::makeFilesMenu() {
    AssistMenu menu;
    for (const QString& name : chipState_.files) {
        if (!chipState_.addedFiles.contains(name)) {
            menu.entries.append(disabledEntry(name));
            continue;
        }
        menu.entries.append({.title = QStringLiteral("Remove ") + name,
                             .symbol = QStringLiteral("xmark.circle"),
                             .represented = name,
                             .chosen = [controller = QPointer(this)](const QVariant& represented) {
                                 if (controller) controller->removeFileChosen(represented);
                             }});
    }
    return menu;
}

void AssistWindowController::attachMenuChosen(const QVariant& represented) {
    if (represented.metaType() != QMetaType::fromType<AttachActionBox>()) return;
    perform(represented.value<AttachActionBox>().action);
}

void AssistWindowController::removeFileChosen(const QVariant& represented) {
    if (represented.metaType() != QMetaType::fromType<QString>()) return;
    if (removeFileHandler) removeFileHandler(represented.toString());
}

void AssistWindowController::perform(const AssistAttachAction& action) {
    switch (action.kind) {
        case AssistAttachAction::Kind::command:
            submit(action.text);
            break;
        case AssistAttachAction::Kind::prefill:
            // Left for the user to finish, with the list of what may follow.
            putIntoComposer(action.text);
            refreshSuggestions(action.text);
            break;
    }
}

// --- Adding files -------------------------------------------------------------------------------------

bool AssistWindowController::filesMayBeAdded() {
    if (chipState_.attached.isEmpty()) return true;
    const QPointer<AssistWindowController> alive(this);
    const bool agreed = confirmDetachForFiles && confirmDetachForFiles(chipState_.attached);
    // The question is modal: the window may have gone meanwhile.
    if (!alive || !agreed) return false;
    // The owner updates the chips before its handler returns.
    if (detachAllHandler) detachAllHandler();
    return alive && chipState_.attached.isEmpty();
}

void AssistWindowController::addFilesChosen() {
    const QPointer<AssistWindowController> alive(this);
    if (!filesMayBeAdded()) return;
    const ui::OpenPanel panel{
        .message =
            QStringLiteral("Choose files to ask about. They are read on this computer and sent only to "
                           "your AI service with your questions."),
        .canChooseFiles = true,
        .canChooseDirectories = false,
        .allowsMultipleSelection = true,
        .prompt = QStringLiteral("Add")};
    const std::optional<QList<QUrl>> chosen = chooseFiles ? chooseFiles(panel) : std::nullopt;
    if (!alive || !chosen || chosen->isEmpty()) return;
    // Something may have been attached while the panel was open.
    if (!filesMayBeAdded()) return;
    if (addFilesHandler) addFilesHandler(*chosen);
}

void AssistWindowController::filesDropped(const QList<QUrl>& files) {
    if (files.isEmpty() || !filesMayBeAdded()) return;
    if (addFilesHandler) addFilesHandler(files);
}

std::optional<QList<QUrl>> AssistWindowController::runFileChooser(const ui::OpenPanel& panel) {
    const std::optional<QStringList> paths = dialogs_.runOpenPanel(panel);
    if (!paths) return std::nullopt;
    QList<QUrl> files;
    for (const QString& path : *paths) files.append(QUrl::fromLocalFile(path));
    return files;
}

}  // namespace quenmar
