/*
 * Builds the pane's menus as plain lists of entries and hands the user's choice back through the
 * caller's pick callback. Add Source and More take their enabled flags and reasons from a
 * KnowledgeActionPlan, and one helper turns each control into an entry with either an action or a
 * reason. The official update menu takes no plan. Nothing is kept between calls, so a menu shows
 * the plan as it was when built and has to be built again once the plan changes.
 */
#include "app/knowledge/KnowledgeMenus.h"

#include "app/knowledge/core/KnowledgeText.h"

namespace quenmar::KnowledgeMenus {

namespace {

using AddChoice = KnowledgeActionPlan::AddChoice;
using Control = KnowledgeActionPlan::Control;

// Fills either the action or the reason, never both. A disabled control puts its toolTip text in
// both toolTip and reason and drops the description. Its action stays an empty std::function,
// which throws std::bad_function_call when called, so a caller has to look at enabled before
// running an entry.
KnowledgeMenuEntry entry(const QString& title, const Control& control, const QString& description,
                         std::function<void()> action) {
    KnowledgeMenuEntry made;
    made.title = title;
    made.enabled = control.enabled;
    if (control.enabled) {
        made.toolTip = description;
        made.action = std::move(action);
    } else {
        made.toolTip = made.reason = control.toolTip;
    }
    return made;
}

struct AddItem {
    QString title;
    QString description;
};

// The switch has no default case, so a compiler that checks enum switches can point out a choice
// added without wording here.
AddItem addItem(AddChoice choice) {
    switch (choice) {
        case AddChoice::documents:
            return {QStringLiteral("Documents (files or folders)…"),
                    QStringLiteral(
                        "Your own HTML, Word, PDF, Markdown and text files: a folder with its subfolders, "
                        "or files. Read and searched on this computer only.")};
        case AddChoice::website:
            return {
                QStringLiteral("Website…"),
                QStringLiteral("Public documentation or wiki pages: one page, or a section of a site within "
                               "limits you set. Preview first: it contacts the site and indexes nothing.")};
        case AddChoice::confluence:
            return {
                QStringLiteral("Confluence wiki…"),
                QStringLiteral("Chosen spaces or a page tree of an on-premises Confluence wiki that needs a "
                               "sign-in. Nothing is read until you press Add and Index, and a question never "
                               "contacts the wiki.")};
        case AddChoice::officialDocumentation:
            return {QStringLiteral("Official documentation (PostgreSQL)…"), officialDescription()};
        case AddChoice::bundle:
            return {QStringLiteral("Existing knowledge bundle…"),
                    QStringLiteral(
                        "A vendor bundle on this computer: a .sqlite file, or a .qnb file with its .sha256 "
                        "beside it.")};
        case AddChoice::centralStore:
            return {QStringLiteral("Central knowledge store…"),
                    QStringLiteral("One place for a team, in a PostgreSQL with the pgvector extension.")};
    }
    // Reached only by a value outside the cases above; its entry would have an empty title and
    // description.
    return {};
}

}  // namespace

QString officialDescription() {
    return QStringLiteral("The official PostgreSQL documentation, built on this computer from ") +
           KnowledgeText::postgresWebHost +
           QStringLiteral(" and checked against the hash the project publishes.");
}

KnowledgeMenu add(const KnowledgeActionPlan& plan, const std::function<void(AddChoice)>& pick) {
    KnowledgeMenu menu;
    // A choice that cannot be used still gets its entry, disabled and with its reason, so the menu
    // keeps the plan's order and length.
    for (AddChoice choice : KnowledgeActionPlan::addChoiceOrder()) {
        const AddItem item = addItem(choice);
        // The action copies pick and choice because the entry outlives both this turn of the loop
        // and the call itself; references would dangle by the time the user picks.
        menu.append(
            entry(item.title, plan.addChoice(choice), item.description, [pick, choice] { pick(choice); }));
    }
    return menu;
}

KnowledgeMenu more(const KnowledgeActionPlan& plan, const std::function<void(MoreItem)>& pick) {
    // The outer lambda may hold pick by reference since it is called only inside this function.
    // The inner one, which becomes the entry's action, takes its own copy and lives on with the
    // menu.
    auto picking = [&pick](MoreItem item) { return [pick, item] { pick(item); }; };
    KnowledgeMenu menu;
    menu.append(
        entry(QStringLiteral("Import Update Manifest…"), plan.manifest,
              QStringLiteral("Load an update manifest, so versions with a newer release show an update "
                             "marker."),
              picking(MoreItem::manifest)));
    // For these three controls, shown decides whether the entry exists and enabled whether it can
    // be picked, so one that is shown but disabled still appears with its reason. With rebuild and
    // finish shown and rollback not, the menu reads manifest, rebuild, finish.
    if (plan.rebuild.shown)
        menu.append(
            entry(plan.rebuildTitle, plan.rebuild,
                  QStringLiteral("Index the selected source again with the default for new sources "
                                 "(Embeddings above). You are shown the destination, the work and the "
                                 "rollback first, and nothing starts until you confirm."),
                  picking(MoreItem::rebuild)));
    if (plan.rollback.shown)
        menu.append(entry(QStringLiteral("Roll Back"), plan.rollback,
                          QStringLiteral("Put the previous index back. Nothing is deleted."),
                          picking(MoreItem::rollback)));
    if (plan.finish.shown)
        menu.append(
            entry(QStringLiteral("Finish Rebuild…"), plan.finish,
                  QStringLiteral("End the rollback window. The previous index of a local source is removed; "
                                 "a central store schema is never deleted by Quenmar."),
                  picking(MoreItem::finish)));
    return menu;
}

KnowledgeMenu officialUpdate(const std::function<void(OfficialUpdateItem)>& pick) {
    // Both entries get a default-made Control, so no plan can disable them from here; a caller has
    // to decide beforehand whether to offer this menu.
    return {entry(QStringLiteral("Add or update official versions…"), {}, officialDescription(),
                  [pick] { pick(OfficialUpdateItem::versions); }),
            entry(QStringLiteral("Load versions from a bundle file…"), {},
                  QStringLiteral("Add the versions in a bundle file to the selected source."),
                  [pick] { pick(OfficialUpdateItem::bundle); })};
}

QString updateToolTip(KnowledgeActionPlan::UpdateKind kind) {
    using Kind = KnowledgeActionPlan::UpdateKind;
    switch (kind) {
        case Kind::documents:
            return QStringLiteral(
                "Read the same folders and files again: changed ones are replaced and new ones "
                "added.");
        case Kind::officialDocumentation:
            return QStringLiteral(
                "Add or update the official documentation versions, or load the versions in a "
                "bundle file.");
        case Kind::bundleVersions:
            return QStringLiteral(
                "Add the versions in a bundle file to the selected source. A version it lacks is "
                "added, and one it has is replaced only by a newer documentation release.");
        case Kind::website:
            return QStringLiteral(
                "Read the website's pages again under its saved scope, or change the scope and "
                "limits first. Unchanged pages are skipped.");
        case Kind::confluence:
            return QStringLiteral(
                "Read the wiki's chosen spaces or page trees again, or continue a run a limit "
                "stopped. Unchanged pages are skipped.");
    }
    return {};
}

}  // namespace quenmar::KnowledgeMenus
