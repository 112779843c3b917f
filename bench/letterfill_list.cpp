// Listing a file in one click of the letters window, against loading the same
// text into a bare QPlainTextEdit in one setPlainText call. Each run is a
// process of its own, so that its peak memory (maxrss) is its own; the two are
// run in turn, A B A B ..., and compared as ratios of the medians.
//
//   letterfill_list [RUNS]            1 000 000 lines of ~50 bytes, a 10 MB line, a 300 000-letter line
//   letterfill_list --child MODE FILE (one run; prints its figures)
//
// Runs on Qt's offscreen platform. Time is from the click (or from reading the
// file, for the baseline) until the new text is in the box and painted: the
// time the window does not answer. The next step, Ctrl+End then Ctrl+Home in
// the box, each until painted, shows that it answers promptly afterwards.

#include "bench/child_run.h"
#include "components/qt/qt_access.h"
#include "letterfill/Unit3.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the user does next with the list: to its end and back to its start,
// each step until painted. Returns the longest step.
double LongestNextStep(QWidget* window, QWidget* box)
{
    double longest = 0;
    for (auto key : {Qt::Key_End, Qt::Key_Home}) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::sendEvent(box, &release);
        QCoreApplication::processEvents();
        window->repaint();
        longest = std::max(longest, MillisSince(start));
    }
    return longest;
}

// The letters window as the program opens it; one click of its button, with
// HOME at the file's folder.
int RunLetterfill(const std::string& file)
{
    setenv("HOME", std::filesystem::path(file).parent_path().c_str(), 1);
    Application->Initialize();
    auto form = std::make_unique<TForm1>(nullptr);
    Form1 = form.get();
    form->Load();
    form->Show();
    QCoreApplication::processEvents();
    QWidget* window = components::qt::WindowOf(*form);
    auto* button = qobject_cast<QPushButton*>(components::qt::WidgetOf(*form->Button1));

    const auto start = Clock::now();
    button->click();
    QCoreApplication::processEvents();
    window->repaint();
    const double millis = MillisSince(start);

    const double next = LongestNextStep(window, components::qt::WidgetOf(*form->Memo1));
    const int lines = form->Memo1->Lines->Count();
    std::printf("%.1f %d %.1f\n", millis, lines, next);
    Form1 = nullptr;
    form.reset();
    Application->Finalize();
    return 0;
}

// A bare Qt text box of the list's size in a window: the file read and put in
// with one setPlainText.
int RunBare(const std::string& file)
{
    int argc = 1;
    char name[] = "bare";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget window;
    window.resize(386, 401);
    auto* box = new QPlainTextEdit(&window);
    box->setGeometry(48, 32, 209, 313);
    window.show();
    QCoreApplication::processEvents();

    const auto start = Clock::now();
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return 2;
    box->setPlainText(QString::fromUtf8(in.readAll()));
    QCoreApplication::processEvents();
    window.repaint();
    const double millis = MillisSince(start);

    const double next = LongestNextStep(&window, box);
    std::printf("%.1f %d %.1f\n", millis, box->document()->blockCount() - 1, next);
    return 0;
}

struct Run {
    double millis = 0;
    long maxRssKib = 0;
    int lines = 0;
    double nextStepMillis = 0;
};

Run MeasureChild(const char* self, const char* mode, const std::string& file)
{
    const ChildRun child = RunChild(self, mode, file);
    Run run;
    if (std::sscanf(child.output.c_str(), "%lf %d %lf", &run.millis, &run.lines, &run.nextStepMillis) != 3) {
        std::fprintf(stderr, "%s run printed no figures: %s\n", mode, child.output.c_str());
        std::exit(1);
    }
    run.maxRssKib = child.maxRssKib;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Compare(const char* self, const char* what, const std::string& file, int runs, bool withBaseline)
{
    const char* modes[2] = {"letterfill", "bare"};
    const int count = withBaseline ? 2 : 1;
    std::vector<double> ms[2], rss[2], next[2];
    int lines[2] = {0, 0};
    for (int i = 0; i < runs; ++i)
        for (int m = 0; m < count; ++m) {
            const Run run = MeasureChild(self, modes[m], file);
            ms[m].push_back(run.millis);
            rss[m].push_back(static_cast<double>(run.maxRssKib));
            next[m].push_back(run.nextStepMillis);
            lines[m] = run.lines;
        }
    const double size = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::printf("== %s (%.1f MB), median of %d runs each\n", what, size, runs);
    for (int m = 0; m < count; ++m)
        std::printf("  %-10s %9.1f ms to list and paint  peak %7.1f MiB  %d lines  next step %.1f ms\n", modes[m],
                    Median(ms[m]), Median(rss[m]) / 1024, lines[m], Median(next[m]));
    if (withBaseline)
        std::printf("  ratio      time %.2f x   peak memory %.2f x   (goal: at most 1.5 x each)\n",
                    Median(ms[0]) / Median(ms[1]), Median(rss[0]) / Median(rss[1]));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return std::strcmp(argv[2], "bare") == 0 ? RunBare(argv[3]) : RunLetterfill(argv[3]);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/letterfill-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    const std::string file = folder / "f1.txt";
    {
        std::ofstream out(file, std::ios::binary);
        char line[64];
        for (int i = 1; i <= 1000000; ++i) {
            const int n = std::snprintf(line, sizeof line, "line %07d: the quick brown fox jumps over it\n", i);
            out.write(line, n);
        }
    }
    Compare(argv[0], "1 000 000 lines", file, runs, true);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::string word = "abcdefghij";
        for (int i = 0; i < 1000000; ++i)
            out << word;
        out << "\n";
    }
    // No baseline here: a bare box lays out a run with no break opportunity in
    // time quadratic in its length, and does not finish in minutes.
    Compare(argv[0], "one line of 10 MB, no spaces", file, runs, false);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << std::string(300000, 'w') << "\n";
    }
    Compare(argv[0], "one line of 300 000 letters", file, runs, false);
    std::filesystem::remove_all(folder);
    return 0;
}
