/*
 * Keeps an offer of held contents on one X selection and reads such an offer from another process.
 * The server's two callbacks look at the stored offer when a request comes in, so a newer offer
 * takes effect while the selection stays claimed. Asking takes the other road: it goes through the
 * foreign reader, not through this object's selection server.
 */
#include "platform/linux/XlibHoldSelection.h"

#include "platform/HoldSelectionProtocol.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/XlibPasteboardItems.h"
#include "platform/linux/XlibPasteboardState.h"

#include <string>
#include <utility>

namespace quenmar::platform {

XlibHoldSelection::XlibHoldSelection(Display* display, Window window, Atom selection)
    : display_(display), window_(window), selection_(selection), server_(display, window, selection) {}

void XlibHoldSelection::offer(XlibPasteboard::State& state, HeldContentsOffer offer) {
    // An offer without an answer function withdraws the old one. The flush sends the release out
    // now, as nothing else here talks to the server.
    if (!offer.answer) {
        offer_ = {};
        server_.release();
        XFlush(display_);
        return;
    }
    offer_ = std::move(offer);
    if (server_.owns()) return;
    state.sync();
    const auto time = state.serverTime();
    // Without a server timestamp the selection is not claimed; the offer stays stored, and a later
    // call tries the claim again.
    if (!time) return;
    x11::ClipboardContents contents;
    contents.promised = {hold_selection::kType};
    // Both run with the state locked, from the server's handling of a request.
    server_.own(
        *time, std::move(contents),
        [this, &state](const std::string&) {
            // Once the person copied, nothing of ours stands in their place any more.
            if (!offer_.answer || state.history.personsChangeSince(offer_.since)) return x11::Bytes{};
            return toBytes(offer_.answer(QString::fromLatin1(hold_selection::kType)));
        },
        [this, &state](Window requestor, const std::string& type) {
            if (offer_.onAsked)
                offer_.onAsked(QString::fromStdString(type), state.processesOfWindow(requestor));
        });
    state.drain();
}

bool XlibHoldSelection::heldElsewhere() const {
    const Window holder = XGetSelectionOwner(display_, selection_);
    return holder != None && holder != window_;
}

std::optional<QByteArray> XlibHoldSelection::ask(ForeignSelectionReader& reader, std::int64_t epoch,
                                                 const PasteboardReadLimits& limits) {
    const auto reply = reader.run(epoch, [&](ForeignSelectionReader& r) {
        Budget budget{x11::monotonicSeconds() + limits.timeout, qsizetype(limits.maxBytes),
                      limits.answerTimeout};
        return r.convert(r.atomNamed(hold_selection::kSelection), r.atomNamed(hold_selection::kType), budget);
    });
    // An empty array means that the read gave no reply or was late. Any other failure, or an
    // answer without bytes, gives nullopt, so a caller can tell the two apart.
    if (!reply || reply->outcome == Outcome::late) return QByteArray();
    if (reply->outcome != Outcome::answered || reply->property.bytes.isEmpty()) return std::nullopt;
    return reply->property.bytes;
}

}  // namespace quenmar::platform
