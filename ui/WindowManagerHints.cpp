/*
 * Talks to the X server over Qt's own xcb connection, both to put the Motif hints on a window and
 * to ask the window manager for its frame before the window is shown. Both public functions first
 * fetch that connection and return early, with nothing done or nullopt, when the display is not X.
 * The helpers in the unnamed namespace intern atoms, read 32-bit properties and find a window's
 * root, and each frees its xcb reply through Owned. FrameBeforeShowing checks that the root
 * advertises the request, clears any old answer, sends the request to the root, then polls the
 * window's property until the deadline.
 */
#include "ui/WindowManagerHints.h"

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace kalvento {

namespace {

// How long the window manager has to answer a request for the frame: it answers at once, so
// that a manager that does not only delays the first showing of the box.
constexpr int FrameAnswerMilliseconds = 500;

// The Motif window manager hints, as every X window manager that reads them takes them.
constexpr std::uint32_t MotifFunctionsFlag = 1 << 0;
constexpr std::uint32_t MotifDecorationsFlag = 1 << 1;
constexpr std::uint32_t MotifMoveFunction = 1 << 2;
constexpr std::uint32_t MotifBorderDecoration = 1 << 1;
constexpr std::uint32_t MotifTitleDecoration = 1 << 3;

// xcb hands back each reply allocated with malloc for the caller to release, so the pointer frees
// it with std::free when it leaves scope.
template <class TReply>
using TReplyPointer = std::unique_ptr<TReply, decltype(&std::free)>;

template <class TReply>
TReplyPointer<TReply> Owned(TReply* reply) {
    return TReplyPointer<TReply>(reply, &std::free);
}

xcb_connection_t* X11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The zero for only_if_exists makes the server create the atom when it is missing; a failed reply
// gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto reply = Owned(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type) {
    // The length of 1024 counts 32-bit units, not bytes, and the zero asks the server to keep the
    // property.
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    // A missing property, another format or another type all read as an empty list.
    if (reply == nullptr || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so four cardinals come back as 16 bytes and give four values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    const auto reply =
        Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply != nullptr ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

void AskForTitleBarOnly(QWindow& window) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return;
    }
    // The five fields are flags, functions, decorations, input mode and status; the two flags say
    // that only functions and decorations are set.
    const std::uint32_t hints[5] = {MotifFunctionsFlag | MotifDecorationsFlag, MotifMoveFunction,
                                    MotifBorderDecoration | MotifTitleDecoration, 0, 0};
    const xcb_atom_t motifHints = Atom(connection, "_MOTIF_WM_HINTS");
    // The property's type is the hints atom itself, and it holds five 32-bit items.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), motifHints, motifHints, 32, 5,
                        hints);
    // Flushing sends the request now rather than whenever Qt next flushes the shared connection.
    xcb_flush(connection);
}

std::optional<QMargins> FrameBeforeShowing(QWindow& window) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    // winId gives the window a native handle even before it is shown, which the property and the
    // message need.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(connection, id);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported =
        Property32(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // Without a root, or with a manager that does not list the request, no answer can come, so the
    // wait is skipped.
    if (root == XCB_WINDOW_NONE ||
        std::find(supported.begin(), supported.end(), request) == supported.end()) {
        return std::nullopt;
    }
    xcb_delete_property(connection, id, extents);  // only the answer to this request counts
    // Zero-initialising leaves every data field of the message zero; the request carries no data.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Client messages for the window manager go to the root with both substructure masks, and
    // propagate is off.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The answer is the property, set on the window; its notification goes to Qt's own reader,
    // so the property is read until it is there.
    const QDeadlineTimer deadline(FrameAnswerMilliseconds);
    do {
        const std::vector<std::uint32_t> sides =
            Property32(connection, id, extents, XCB_ATOM_CARDINAL);
        if (sides.size() == 4) {  // left, right, top, bottom, in the screen's pixels
            const qreal ratio = window.devicePixelRatio();
            const auto logical = [ratio](std::uint32_t side) {
                // The sides are divided by the device pixel ratio and rounded half away from zero:
                // at ratio 2 a 37-pixel side gives 18.5 and then 19.
                return static_cast<int>(std::lround(side / ratio));
            };
            // QMargins takes left, top, right, bottom, so the second and third sides change
            // places.
            return QMargins(logical(sides[0]), logical(sides[2]), logical(sides[1]),
                            logical(sides[3]));
        }
        // The do-while reads at least once, then polls every millisecond until the 500 ms deadline
        // ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!deadline.hasExpired());
    return std::nullopt;
}

}  // namespace kalvento
