#pragma once

// The pasteboard's items as the X11 clipboard holds them (XlibPasteboard.h): one item whose types are the
// owner's targets, the X string targets standing for the plain-text type, and the contents the X11 side
// serves and hands over (x11::ClipboardContents).

#include "platform/Pasteboard.h"
#include "platform/linux/ClipboardContents.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quenmar::platform {

inline const QString kTextPlain = QStringLiteral("text/plain");

QByteArray toQByteArray(const x11::Bytes& bytes);
x11::Bytes toBytes(const QByteArray& bytes);

// The pasteboard types behind an owner's targets.
QStringList typesOfTargets(const QStringList& targets);

// The X11 clipboard holds one item: further items join the first one's types.
PasteboardItem mergedItem(const QList<PasteboardItem>& items);

// Promised, concealed and transient contents are not handed on when this program ends.
bool isPrivate(const PasteboardItem& item);

x11::ClipboardContents contentsOf(const PasteboardItem& item);

QList<PasteboardItem> itemsOf(const QList<PasteboardItemData>& data);

}  // namespace quenmar::platform
