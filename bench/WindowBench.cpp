// The real window, offscreen, converting from its start button with every box answered.
//
//   kalvento_bench_window convert INPUT OUTPUT RUNS   median seconds, gauge paints, peak memory
//   kalvento_bench_window stop INPUT OUTPUT DELAY_MS  milliseconds from a posted click on stop
//                                                     until the start button's handler returns

#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/actions/ProcessSetup.h"
#include "tests/support/PaintCounter.h"
#include "ui/Desktop.h"
#include "ui/Gauge.h"
#include "ui/NameText.h"
#include "ui/Unit1.h"

using namespace kalvento;
using Clock = std::chrono::steady_clock;

namespace {

// Says yes to every question and shows nothing.
class TQuietDesktop final : public TDesktop {
public:
    void ShowNotice(QWidget*, const QString&) override {}
    TQuestionAnswer AskYesNo(QWidget*, const QString&) override { return TQuestionAnswer::Yes; }
    // Errors still reach standard error, so a failing run shows even though no box appears.
    void ShowError(QWidget*, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    }
    // Returns the proposed name unchanged, as if the dialog were accepted at once.
    QString ChooseInputFile(QWidget*, const QString&, const QString& name) override { return name; }
    QString ChooseOutputFile(QWidget*, const QString&, const QString&,
                             const QString& name) override {
        return name;
    }
    void PlaySound(TBeepKind) override {}
    void ShowTextFile(const QString&, const QString&) override {}
};

// Queues a press and then a release at the widget's centre instead of sending them. The clicker
// thread can call postEvent, and the events wait until the GUI thread next processes its event
// queue.
void PostClick(QWidget* target) {
    const QPointF centre = QRectF(target->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            target,
            new QMouseEvent(type, centre, target->mapToGlobal(centre), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
    }
}

// ru_maxrss is the process's peak resident size, which Linux reports in kibibytes.
long PeakKibibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s convert|stop INPUT OUTPUT RUNS|DELAY_MS\n", argv[0]);
        return 64;
    }
    PrepareProcess();
    QApplication application(argc, argv);
    PrepareApplication(application);
    TQuietDesktop desktop;
    // The form starts with the input name as its file list, and the output box gets argv[3]
    // through BytesToText.
    TForm1 form(desktop, {argv[2]});
    form.OutFile->setText(BytesToText(argv[3]));
    form.show();
    // If the window is never exposed, the program exits with 1 and nothing is measured.
    if (!QTest::qWaitForWindowExposed(&form)) {
        return 1;
    }
    // The fourth argument is the run count for convert and the delay in milliseconds for stop;
    // values below 1 become 1.
    const int number = std::max(1, std::atoi(argv[4]));

    if (std::strcmp(argv[1], "stop") == 0) {
        // The post time is kept as steady-clock ticks in an atomic, written by the clicker thread
        // and read on the main thread.
        std::atomic<Clock::rep> postedAt{0};
        // After DELAY_MS the clicker records the time and posts a click on Button6 while Button3's
        // handler is still busy on the main thread.
        std::thread clicker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(number));
            postedAt = Clock::now().time_since_epoch().count();
            PostClick(form.Button6);
        });
        // click() runs the start handler synchronously, so the time taken right after it is when
        // the handler returned.
        form.Button3->click();
        const auto returnedAt = Clock::now();
        clicker.join();
        // Whether the form saw the stop decides both the printed word and the exit status: 0 for
        // stopped, 1 otherwise.
        const bool stopped = form.StopRequested();
        const std::chrono::duration<double, std::milli> latency =
            returnedAt - Clock::time_point(Clock::duration(postedAt.load()));
        std::printf("%.2f %s\n", latency.count(), stopped ? "stopped" : "not-stopped");
        return stopped ? 0 : 1;
    }

    // Counts the gauge's paints; the count is reset before each run, and the highest count of any
    // run is printed.
    testing::TPaintCounter paints(form.Gauge1);
    std::vector<double> seconds;
    int mostPaints = 0;
    for (int i = 0; i < number; ++i) {
        paints.Paints = 0;
        const auto start = Clock::now();
        form.Button3->click();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        mostPaints = std::max(mostPaints, paints.Paints);
    }
    std::sort(seconds.begin(), seconds.end());
    // Prints the median seconds, the most gauge paints in one run and the peak memory in KiB.
    std::printf("%.4f %d %ld\n", seconds[seconds.size() / 2], mostPaints, PeakKibibytes());
    return 0;
}
