#!/usr/bin/env python3
"""Runs the literal-text scanner on small trees made here: what it must report and what it must pass over."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_tree  # noqa: E402
import literal_text  # noqa: E402


def scan(files):
    return source_tree.scan_files(literal_text.scan, files)


def function(body):
    """`body` inside a function of a view that takes outside text as parameters."""
    return ("void View::show(const QString& reply, const Row& row, QWidget* parent, int n) {\n"
            + body + "\n}\n")


class LiteralTextTest(unittest.TestCase):
    def test_outside_text_reaching_a_tool_tip_or_rich_label_is_reported_at_its_line(self):
        cases = [
            ("w->setToolTip(reply);", "tool tip"),
            ("w->setToolTip(row.title);", "tool tip"),  # a field of a record
            ("w->setToolTip(n > 1 ? reply : QString());", "tool tip"),  # one branch is enough
            ('w->setToolTip(QStringLiteral("Open ") + reply);', "tool tip"),
            ("w->setToolTip(ui::excerpt(reply, 40));", "tool tip"),  # cut is not escaped
            ("const QString tip = reply;\nw->setToolTip(tip);", "tool tip"),
            ('QString tip = QStringLiteral("Open ");\ntip += reply;\nw->setToolTip(tip);', "tool tip"),
            ("item->setToolTip(0, reply);", "tool tip"),
            ("bar->setTabToolTip(n, reply);", "tool tip"),
            ("box->setItemData(n, reply, Qt::ToolTipRole);", "tool tip"),
            ("QToolTip::showText(pos, reply, this);", "tool tip"),
            ("if (role == Qt::ToolTipRole) return row.name;", "tool tip"),
            ("auto* label = new QLabel(reply, parent);", "label"),
            ("layout->addWidget(new QLabel(reply));", "label"),
            ("auto* label = new QLabel(parent);\nlabel->setText(reply);", "label"),
            ("setTextFormat(Qt::RichText);\nsetText(reply);", "rich text"),
            ("box->setTextFormat(Qt::AutoText);\nbox->setText(row.title);", "rich text"),
        ]
        for body, what in cases:
            with self.subTest(body=body):
                source = function(body)
                line = source.count("\n", 0, source.rindex(body.split("\n")[-1])) + 1
                self.assertEqual(scan({"src/a/View.cpp": source}), [("src/a/View.cpp", line, what)])

    def test_outside_text_in_a_menu_or_tab_title_is_reported_unless_it_passed_the_menu_helper(self):
        # "&" in a menu's or a tab's title marks a shortcut letter: outside text goes through literalMenuText.
        header = ("class Bar {\n    QTabBar* bar_;\n    QTabWidget* tabs_ = new QTabWidget;\n"
                  "    QAction* update_;\n};\n")
        reported = [
            ("menu->addAction(row.title);", "menu title"),
            ("menu->addAction(icon, reply, this, [] {});", "menu title"),
            ("menu->addMenu(ui::symbolIcon(n), row.title);", "menu title"),
            ("auto* action = new QAction(reply, parent);", "menu title"),
            ("update_->setText(reply);", "menu title"),
            ("QMenu* sub = menu->addMenu(QString());\nsub->setTitle(row.title);", "menu title"),
            ("bar_->setTabText(n, reply);", "tab title"),
            ("bar_->insertTab(n, parent->windowTitle());", "tab title"),
            ("tabs_->addTab(parent, row.title);", "tab title"),
            ("for (const QString& group : row.groups) menu->addAction(group);", "menu title"),
            ("menu->addAction(ui::literalToolTip(reply));", "menu title"),  # the tool tip's escapes
        ]
        for body, what in reported:
            with self.subTest(body=body):
                source = function(body)
                line = source.count("\n", 0, source.rindex(body.split("\n")[-1])) + 1
                self.assertEqual(scan({"src/a/Bar.h": header, "src/a/View.cpp": source}),
                                 [("src/a/View.cpp", line, what)])
        passed = [
            'menu->addAction(QStringLiteral("Rename…"));',
            "menu->addAction(ui::literalMenuText(row.title), this, [] {});",
            "auto* action = new QAction(ui::literalMenuText(reply), parent);",
            "auto* list = new QWidgetAction(menu);\nmenu->addAction(list);",
            "QMenu* sub = build(row);\nmenu->addMenu(sub);\nsub->setTitle(ui::literalMenuText(row.title));",
            "update_->setText(ui::literalMenuText(reply));",
            "bar_->setTabText(n, ui::literalMenuText(reply));",
            'tabs_->insertTab(n, parent, QStringLiteral("General"));',
            "host->addTab(parent, row.page);",  # not a tab bar: our own call
            "label->setText(row.title);\nwindow->setTitle(row.title);",  # neither a menu nor an action
        ]
        for body in passed:
            with self.subTest(body=body):
                self.assertEqual(scan({"src/a/Bar.h": header, "src/a/View.cpp": function(body)}), [])

    def test_outside_text_in_a_button_title_is_reported_unless_it_passed_the_button_helper(self):
        # "&" in a button's, check box's or radio button's title marks a shortcut letter ("R&D" shows "RD").
        header = ("class Sheet {\n    QCheckBox* box_;\n    QPushButton* close_ = nullptr;\n};\n"
                  "class Chip : public QPushButton {};\n")
        reported = [
            ("auto* box = new QCheckBox(row.title, parent);", "button title"),
            ("auto* b = new QPushButton(icon, reply, parent);", "button title"),
            ("layout->addWidget(new QRadioButton(row.title));", "button title"),
            ("auto* chip = new Chip(reply);", "button title"),  # made from a Qt button
            ("box_->setText(reply);", "button title"),
            ("close_->setText(row.title);", "button title"),
            ("static_cast<QAbstractButton*>(parent)->setText(row.title);", "button title"),
            ("box->addButton(row.title, QDialogButtonBox::AcceptRole);", "button title"),
            ("addButton(reply, roleOf(row));", "button title"),
            ("for (const QString& space : row.spaces) new QCheckBox(space, parent);", "button title"),
            ("box_->setText(ui::literalToolTip(reply));", "button title"),  # the tool tip's escapes
        ]
        for body, what in reported:
            with self.subTest(body=body):
                source = function(body)
                line = source.count("\n", 0, source.rindex(body.split("\n")[-1])) + 1
                self.assertEqual(scan({"src/a/Sheet.h": header, "src/a/Sheet.cpp": source}),
                                 [("src/a/Sheet.cpp", line, what)])
        passed = [
            'auto* b = new QPushButton(QStringLiteral("Preview"), parent);',
            "auto* box = new QCheckBox(ui::literalButtonText(row.title), parent);",
            "auto* box = new QCheckBox(parent);\nbox_->setText(ui::literalButtonText(reply));",
            "close_->setText(ui::literalMenuText(reply));",
            'box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);',
            "group->addButton(box_, n);",  # a button joins a group: no title
            "auto* b = new QPushButton(parent);",
            "label->setText(reply);",  # not a button
        ]
        for body in passed:
            with self.subTest(body=body):
                self.assertEqual(scan({"src/a/Sheet.h": header, "src/a/Sheet.cpp": function(body)}), [])
        # A name as common as "result" is a button only where this file or its header says so.
        elsewhere = "QPushButton* make() {\n    auto* result = new QPushButton(parent);\n    return result;\n}\n"
        self.assertEqual(scan({"src/a/Other.cpp": elsewhere,
                               "src/a/Sheet.cpp": function("row.result->setText(reply);")}), [])

    def test_a_parameter_of_a_function_of_the_file_holds_what_its_calls_give_it(self):
        # A helper of the file alone (no class's, not in its header) and a lambda are followed to their calls.
        helper = ("namespace {\nQPushButton* button(const QString& title, QWidget* parent) {\n"
                  "    return new QPushButton(title, parent);\n}\n}  // namespace\n")
        own = helper + function('button(QStringLiteral("Preview"), parent);\nbutton(QStringLiteral("Stop"), parent);')
        self.assertEqual(scan({"src/a/Sheet.cpp": own}), [])
        outside = helper + function('button(QStringLiteral("Preview"), parent);\nbutton(row.title, parent);')
        self.assertEqual(scan({"src/a/Sheet.cpp": outside}), [("src/a/Sheet.cpp", 3, "button title")])
        uncalled = helper + function("")
        self.assertEqual(scan({"src/a/Sheet.cpp": uncalled}), [("src/a/Sheet.cpp", 3, "button title")])
        # A function of a class, or one the header declares, may be called with anything from elsewhere.
        member = ("QPushButton* Sheet::button(const QString& title) {\n    return new QPushButton(title, this);\n}\n"
                  + function('button(QStringLiteral("Preview"));'))
        self.assertEqual(scan({"src/a/Sheet.cpp": member}), [("src/a/Sheet.cpp", 2, "button title")])
        declared = {"src/a/Sheet.h": "QPushButton* button(const QString& title, QWidget* parent);\n",
                    "src/a/Sheet.cpp": own}
        self.assertEqual(scan(declared), [("src/a/Sheet.cpp", 3, "button title")])
        lambda_ = function("const auto make = [&](const QString& name, const QString& label) {\n"
                           "    w->setToolTip(label);\n};\n"
                           'make(QStringLiteral("a"), QStringLiteral("Allow"));\nmake(reply, QStringLiteral("Skip"));')
        self.assertEqual(scan({"src/a/View.cpp": lambda_}), [])
        # A loop over a list of our own titles holds them; over anything else, what is not known here.
        loops = function('for (const QString& title : {QStringLiteral("To English"), QStringLiteral("To Spanish")})'
                         "\n    new QPushButton(title, parent);\n"
                         "for (const QString& title : row.titles)\n    new QPushButton(title, parent);")
        self.assertEqual(scan({"src/a/View.cpp": loops}), [("src/a/View.cpp", 5, "button title")])

    def test_own_text_and_text_that_passed_the_helper_are_passed_over(self):
        cases = [
            'w->setToolTip(QStringLiteral("Close"));',
            'w->setToolTip("Close " "this");',
            'w->setToolTip(u"Close"_s);',
            'w->setToolTip(tr("Close"));',
            "w->setToolTip({});",
            "w->setToolTip(QString());",
            "w->setToolTip(ui::literalToolTip(reply));",
            "w->setToolTip(literalToolTip(row.title + reply));",
            'w->setToolTip(QString::number(n) + QStringLiteral("% used"));',
            'w->setToolTip(n > 1 ? QStringLiteral("Many") : ui::literalToolTip(reply));',
            'w->setToolTip(QStringLiteral("%1 of %2").arg(QString::number(n), QStringLiteral("all")));',
            'const QString tip = n ? QStringLiteral("a") : QStringLiteral("b");\nw->setToolTip(tip);',
            "QString tip;\ntip = cursor.charFormat().toolTip();\nQToolTip::showText(pos, tip, this);",
            "box->setItemData(n, ui::literalToolTip(reply), Qt::ToolTipRole);",
            "box->setData(reply, Qt::UserRole);",
            "menu->setToolTipsVisible(true);\nw->setToolTipDuration(n);",
            "// w->setToolTip(reply);\nauto s = \"w->setToolTip(reply);\";",
            'auto* label = new QLabel(reply, parent);\nlabel->setTextFormat(Qt::PlainText);',
            'layout->addWidget(new QLabel(QStringLiteral("Name")));',
            "auto* label = new QLabel(parent);\nlabel->setTextFormat(Qt::PlainText);\nlabel->setText(reply);",
            "auto* logo = new QLabel(parent);\nlogo->setPixmap(pixmap);",
            "setTextFormat(Qt::RichText);\n"
            'setText(QStringLiteral("<b>%1</b>").arg(reply.toHtmlEscaped().replace(QLatin1Char(\'\\n\'), '
            'QLatin1String("<br>"))));\n'
            "setInformativeText(Qt::convertFromPlainText(row.text, Qt::WhiteSpaceNormal));",
        ]
        for body in cases:
            with self.subTest(body=body):
                self.assertEqual(scan({"src/a/View.cpp": function(body)}), [])

    def test_names_are_followed_to_the_constants_of_the_sources(self):
        header = ('struct Texts {\n    static inline const QString hint = QStringLiteral("Ask");\n'
                  "    static inline const QString echoed = Texts::reply;\n};\n")
        view = function("a->setToolTip(Texts::hint);\nb->setToolTip(kLocal);\nc->setToolTip(Texts::echoed);")
        view = 'const QString kLocal = QStringLiteral("Here");\n' + view
        self.assertEqual(scan({"src/a/Texts.h": header, "src/a/View.cpp": view}),
                         [("src/a/View.cpp", 5, "tool tip")])
        # A member given a literal where it is declared and outside text in another file.
        self.assertEqual(scan({
            "src/a/Hint.h": 'class Hint {\n    QString hint_ = QStringLiteral("Ask");\n};\n',
            "src/a/Hint.cpp": "void Hint::set(const QString& hint) {\n    hint_ = hint;\n}\n",
            "src/a/Show.cpp": "void Hint::show() {\n    w->setToolTip(hint_);\n}\n",
        }), [("src/a/Show.cpp", 2, "tool tip")])

    def test_label_classes_set_themselves_plain(self):
        source = (
            "class Cut final : public QLabel {\npublic:\n    using QLabel::QLabel;\n};\n"
            "class Plain : public QLabel {\npublic:\n"
            "    explicit Plain(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }\n};\n"
            "class Note : public Plain {\npublic:\n    using Plain::Plain;\n};\n"
            + function("auto* p = new Note(parent);\np->setText(reply);\nauto* c = new Cut(parent);"))
        self.assertEqual(scan({"src/a/Labels.cpp": source}), [("src/a/Labels.cpp", 1, "label class")])
        # A constructor defined apart counts too.
        self.assertEqual(scan({
            "src/a/Line.h":
                "class Line : public QLabel {\npublic:\n    explicit Line(QWidget* parent);\n};\n",
            "src/a/Line.cpp":
                "Line::Line(QWidget* parent) : QLabel(parent) {\n    setTextFormat(Qt::PlainText);\n}\n",
        }), [])

    def test_a_setter_of_our_own_is_checked_where_it_shows_the_text(self):
        header = "class Item {\npublic:\n    virtual void setToolTip(const QString& text) = 0;\n};\n"
        tray = "void Tray::setToolTip(const QString& text) {\n    tray_.setToolTip(text);\n}\n"
        self.assertEqual(scan({"src/a/Item.h": header, "src/a/Tray.cpp": tray}),
                         [("src/a/Tray.cpp", 2, "tool tip")])

    def test_exempt_places_are_passed_over_and_only_there(self):
        call = function("statusItem_->setToolTip(statusToolTip());")
        self.assertEqual(scan({"src/app/shell/AppDelegate.cpp": call}), [])
        self.assertEqual(scan({"src/app/shell/Other.cpp": call}),
                         [("src/app/shell/Other.cpp", 2, "tool tip")])

    def test_only_the_sources_are_read(self):
        body = function("w->setToolTip(reply);")
        self.assertEqual(scan({"tests/a/T.cpp": body, "src/a/notes.md": body, "src/a/A.h": body}),
                         [("src/a/A.h", 2, "tool tip")])


if __name__ == "__main__":
    unittest.main()
