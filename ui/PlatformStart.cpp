/*
 * While a TPlatformStartGuard is alive, Qt's messages are caught instead of printed. Ordinary
 * messages are queued in HeldMessages. A fatal one, such as Qt raises when the platform plugin
 * cannot start, ends the process with its own report. The destructor restores the previous handler
 * and replays the queue in order through qt_message_output. The handler and the queue are
 * file-level globals that the constructor resets.
 */
#include "ui/PlatformStart.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kalvento {

namespace {

// A message kept until the start is over; Qt's file and function names are static strings.
struct THeldMessage {
    QtMsgType Type;
    const char* File;
    int Line;
    const char* Function;
    // Copied into its own string, where File and Function are kept as pointers.
    std::string Category;
    QString Text;
};

QtMessageHandler PreviousHandler = nullptr;
std::vector<THeldMessage> HeldMessages;

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The locale that messages follow, as setlocale would choose it.
const char* MessageLocale() {
    // The same precedence as setlocale: LC_ALL over LC_MESSAGES over LANG. An empty value counts
    // as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); IsSet(value)) {
            return value;
        }
    }
    return "";
}

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        HeldMessages.push_back({type, context.file, context.line, context.function,
                                context.category != nullptr ? context.category : "", text});
        return;
    }
    // With a platform named on purpose, what Qt says about its plugin is the useful part.
    if (IsSet(std::getenv("QT_QPA_PLATFORM"))) {
        for (const THeldMessage& held : HeldMessages) {
            // Every held message is printed first, then the fatal one.
            std::fprintf(stderr, "%s\n", held.Text.toLocal8Bit().constData());
        }
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    } else {
        const std::string line =
            NoDisplayLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), MessageLocale());
        std::fputs(line.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    std::_Exit(1);  // QApplication is half built: nothing may run after this
}

}  // namespace

std::string NoDisplayLine(const char* display, const char* wayland, const char* locale) {
    // Any locale beginning "ja", such as "ja_JP.UTF-8", picks the Japanese text. An empty or null
    // locale picks English.
    const bool japanese = locale != nullptr && std::strncmp(locale, "ja", 2) == 0;
    // DISPLAY is named when both variables are set.
    const char* named = IsSet(display) ? display : IsSet(wayland) ? wayland : nullptr;
    if (named == nullptr) {
        return japanese ? "kalvento: ウィンドウを開くディスプレイがありません"
                          "（DISPLAY も WAYLAND_DISPLAY も設定されていません）"
                        : "kalvento: no display to open the window on "
                          "(neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    return japanese ? std::string("kalvento: ディスプレイ \"") + named +
                          "\" に接続できないため、ウィンドウを開けません"
                    : std::string("kalvento: cannot open the window: no connection to display \"") +
                          named + "\"";
}

TPlatformStartGuard::TPlatformStartGuard() {
    HeldMessages.clear();
    // The replaced handler is kept so that the destructor can put it back.
    PreviousHandler = qInstallMessageHandler(HoldOrExit);
}

TPlatformStartGuard::~TPlatformStartGuard() {
    qInstallMessageHandler(PreviousHandler);
    // The messages are replayed after the old handler is restored, so they reach it and not
    // HoldOrExit again.
    for (const THeldMessage& held : HeldMessages) {
        const QMessageLogContext context(held.File, held.Line, held.Function,
                                         held.Category.c_str());
        qt_message_output(held.Type, context, held.Text);
    }
    HeldMessages.clear();
}

}  // namespace kalvento
