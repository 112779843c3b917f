// The output list's figures at its limits, each against a baseline run beside
// it, A B A B ..., each run a process of its own so that its peak (maxrss) is
// its own. Measures whatever list box the layer builds.
//
//   list_figures [RUNS]                  the table, on generated files
//   list_figures --child MODE FILE       one run; prints its figures
//
// Modes:
//   floor      read, decide UTF-8 or Windows-1251 and decode each line into one
//              UTF-16 text, and find the line starts: no toolkit, no widget
//   window     the letters window shown, empty, and the floor's work beside it:
//              the peak the list is held against
//   letterfill one click of the letters window, then the steps a user takes
//   a11y       the same with Qt's accessibility bridge on (the session must have
//              an accessibility bus)
//   handler    the click's handler alone, the reader and the model: for profiling
//
// Time is until painted. The platform is the environment's (bench/figures.sh
// runs it under Xvfb, with and without the accessibility bus).

#include "bench/child_run.h"
#include "components/core/text/text_encoding.h"
#include "components/qt/qt_access.h"
#include "letterfill/Unit3.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringDecoder>
#include <QWidget>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's peak resident memory so far.
long PeakKib()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long peak = 0;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        std::fclose(f);
    }
    return peak;
}

long RssKib()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The floor: the reader's file rules and its choice of code per line, with
// one decode into the text and nothing else.
double Floor(const std::string& file, std::size_t& lines)
{
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::exit(2);
    // No more units than bytes: the text never moves.
    std::u16string text;
    text.reserve(static_cast<std::size_t>(std::filesystem::file_size(file)));
    std::vector<std::uint32_t> starts{0};
    std::string line;
    std::vector<char> buffer(64 * 1024);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    auto finish = [&] {
        const std::size_t at = text.size();
        if (components::IsValidUtf8(line)) {
            text.resize(at + line.size());
            const QChar* end = utf8.appendToBuffer(reinterpret_cast<QChar*>(text.data() + at), line);
            text.resize(static_cast<std::size_t>(end - reinterpret_cast<const QChar*>(text.data())));
        } else {
            const QString decoded = QString::fromUtf8(components::AnsiToUtf8(line));
            text.append(reinterpret_cast<const char16_t*>(decoded.utf16()), static_cast<std::size_t>(decoded.size()));
        }
        text += u'\n';
        starts.push_back(static_cast<std::uint32_t>(text.size()));
        line.clear();
    };
    bool open = false;  // a line has begun
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        for (const char *p = buffer.data(), *end = p + n; p != end;) {
            const char* stop = p;
            while (stop != end && *stop != '\n' && *stop != '\r' && *stop != '\x1A')
                ++stop;
            line.append(p, stop);
            open = open || stop != p;
            if (stop == end)
                break;
            if (*stop == '\x1A') {
                n = 0;
                break;
            }
            if (*stop == '\n') {
                finish();
                open = false;
            }
            p = stop + 1;
        }
        if (n == 0)
            break;
    }
    if (open)
        finish();
    ::close(fd);
    lines = starts.size() - 1;
    return MillisSince(start);
}

int RunFloor(const std::string& file)
{
    std::size_t lines = 0;
    const double millis = Floor(file, lines);
    std::printf("time %.2f\nlines %zu\n", millis, lines);
    return 0;
}

void Paint(QWidget* window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

double Key(QWidget* window, QWidget* box, int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
    Paint(window);
    return MillisSince(start);
}

// The widget that takes the mouse in the box: its viewport where it has one.
QWidget* MouseTarget(QWidget* box)
{
    for (QObject* child : box->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->objectName() == "qt_scrollarea_viewport")
            return w;
    return box;
}

int RunWindow(const std::string& file, bool withFloor, bool handlerOnly)
{
    setenv("HOME", std::filesystem::absolute(file).parent_path().c_str(), 1);
    Application->Initialize();
    auto form = std::make_unique<TForm1>(nullptr);
    Form1 = form.get();
    form->Load();
    form->Show();
    QWidget* window = components::qt::WindowOf(*form);
    Paint(window);
    if (withFloor) {
        std::size_t lines = 0;
        const double millis = Floor(file, lines);
        std::printf("time %.2f\nlines %zu\n", millis, lines);
    } else {
        QWidget* box = components::qt::WidgetOf(*form->Memo1);
        auto* button = qobject_cast<QPushButton*>(components::qt::WidgetOf(*form->Button1));
        timespec cpuStart{}, cpuEnd{};
        rusage usageStart{}, usageEnd{};
        getrusage(RUSAGE_THREAD, &usageStart);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        const auto start = Clock::now();
        button->click();
        const double handler = MillisSince(start);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        getrusage(RUSAGE_THREAD, &usageEnd);
        if (handlerOnly) {
            const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
            std::printf("handler %.2f\nhandler_cpu %.2f\nhandler_user %.2f\n", handler,
                        (cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6,
                        ms(usageEnd.ru_utime) - ms(usageStart.ru_utime));
            std::fflush(stdout);
            std::_Exit(0);
        }
        Paint(window);
        const double millis = MillisSince(start);
        std::printf("time %.2f\nhandler %.2f\nlines %d\nclick_peak_mib %.1f\n", millis, handler,
                    form->Memo1->Lines->Count(), static_cast<double>(PeakKib()) / 1024);

        box->setFocus();
        std::printf("ctrl_end %.2f\n", Key(window, box, Qt::Key_End, Qt::ControlModifier));
        std::printf("ctrl_home %.2f\n", Key(window, box, Qt::Key_Home, Qt::ControlModifier));
        std::printf("typed_home %.2f\n", Key(window, box, Qt::Key_X, Qt::NoModifier, "x"));
        std::printf("ctrl_end2 %.2f\n", Key(window, box, Qt::Key_End, Qt::ControlModifier));
        std::printf("typed_end %.2f\n", Key(window, box, Qt::Key_Y, Qt::NoModifier, "y"));

        // A click into the middle of the box, then a character typed there.
        QWidget* mouse = MouseTarget(box);
        const QPointF at(mouse->width() / 2.0, mouse->height() / 2.0);
        const QPointF global = mouse->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        const auto clickStart = Clock::now();
        QCoreApplication::sendEvent(mouse, &press);
        QCoreApplication::sendEvent(mouse, &release);
        Paint(window);
        std::printf("click_into %.2f\n", MillisSince(clickStart));
        std::printf("typed_there %.2f\n", Key(window, box, Qt::Key_Z, Qt::NoModifier, "z"));

        // A wider box, then a larger font, as a move to another density gives.
        const long before = RssKib();
        auto startWidth = Clock::now();
        box->resize(box->width() + 20, box->height());
        Paint(window);
        std::printf("width %.2f\n", MillisSince(startWidth));
        std::printf("width_growth_kib %ld\n", RssKib() - before);
        const long beforeFont = RssKib();
        QFont font = box->font();
        font.setPixelSize(std::max(font.pixelSize(), 11) * 3 / 2);
        const auto startFont = Clock::now();
        box->setFont(font);
        Paint(window);
        std::printf("density %.2f\n", MillisSince(startFont));
        std::printf("density_growth_kib %ld\n", RssKib() - beforeFont);
    }
    std::fflush(stdout);
    Form1 = nullptr;
    form.reset();
    Application->Finalize();
    return 0;
}

using Figures = std::map<std::string, double>;

Figures MeasureChild(const char* self, const char* mode, const std::string& file)
{
    const ChildRun run = RunChild(self, mode, file);
    const std::string& text = run.output;
    Figures figures;
    char name[64];
    double value = 0;
    for (const char* p = text.c_str(); std::sscanf(p, "%63s %lf", name, &value) == 2;) {
        figures[name] = value;
        p = std::strchr(p, '\n');
        if (!p)
            break;
        ++p;
    }
    figures["peak_mib"] = static_cast<double>(run.maxRssKib) / 1024;
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Medians of each figure over the runs, the modes in turn.
std::map<std::string, Figures> Measure(const char* self, const std::vector<const char*>& modes, const std::string& file,
                                       int runs)
{
    std::map<std::string, std::map<std::string, std::vector<double>>> all;
    for (int i = 0; i < runs; ++i)
        for (const char* mode : modes)
            for (const auto& [name, value] : MeasureChild(self, mode, file))
                all[mode][name].push_back(value);
    std::map<std::string, Figures> medians;
    for (const auto& [mode, figures] : all)
        for (const auto& [name, values] : figures)
            medians[mode][name] = Median(values);
    return medians;
}

void Row(const char* figure, double value, const char* unit, double ratio, const char* goal)
{
    if (ratio > 0)
        std::printf("  %-56s %10.2f %-4s %6.2f x   %s\n", figure, value, unit, ratio, goal);
    else
        std::printf("  %-56s %10.2f %-4s %8s   %s\n", figure, value, unit, "", goal);
}

void Steps(Figures& l)
{
    Row("Ctrl+End after", l["ctrl_end"], "ms", 0, "");
    Row("Ctrl+Home after", l["ctrl_home"], "ms", 0, "");
    Row("a typed character at the start", l["typed_home"], "ms", 0, "");
    Row("a typed character at the end", l["typed_end"], "ms", 0, "");
}

void WriteFile(const std::string& file, const std::string& line, int times)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < times; ++i)
        out << line;
    out << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        // A run that fails shows its error box and waits: it is ended instead.
        alarm(300);
        const std::string mode = argv[2];
        if (mode == "floor")
            return RunFloor(argv[3]);
        if (mode == "a11y")
            setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        else
            unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        return RunWindow(argv[3], mode == "window", mode == "handler");
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/list-figures-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    const std::string file = folder / "f1.txt";
    const char* self = argv[0];
    const std::vector<const char*> modes = {"floor", "window", "letterfill"};
    // The bridge is measured where there is a bus to serve.
    const bool bus = std::getenv("AT_SPI_BUS_ADDRESS") || std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::vector<const char*> firstModes = modes;
    if (bus)
        firstModes.push_back("a11y");
    std::printf("(median of %d runs each; ratio against the baseline in brackets)\n", runs);
    {
        std::ofstream out(file, std::ios::binary);
        char line[64];
        for (int i = 1; i <= 1000000; ++i) {
            const int n = std::snprintf(line, sizeof line, "line %07d: the quick brown fox jumps over it\n", i);
            out.write(line, n);
        }
    }
    auto m = Measure(self, firstModes, file, runs);
    auto& f = m["floor"];
    auto& w = m["window"];
    auto& l = m["letterfill"];
    std::printf("== 1 000 000 lines, 48 MB\n");
    Row("floor: read, decode, line starts", f["time"], "ms", 0, "");
    Row("floor: peak", f["peak_mib"], "MiB", 0, "");
    Row("empty window with the floor beside it: peak", w["peak_mib"], "MiB", 0, "");
    Row("click until painted (against the floor)", l["time"], "ms", l["time"] / f["time"], "goal <= 1.5 x");
    Row("  of it the handler: reader and model", l["handler"], "ms", l["handler"] / f["time"], "");
    Row("peak until painted (against the window with the floor)", l["click_peak_mib"], "MiB",
        l["click_peak_mib"] / w["peak_mib"], "goal <= 1.25 x");
    Row("peak, the steps below included", l["peak_mib"], "MiB", 0, "");
    Steps(l);
    Row("a click into the list", l["click_into"], "ms", 0, "goal <= 5 ms");
    Row("a typed character there", l["typed_there"], "ms", 0, "goal <= 5 ms");
    Row("the box 20 px wider", l["width"], "ms", 0, "goal <= 20 ms");
    Row("  memory grown by it", l["width_growth_kib"] / 1024, "MiB", 0, "goal 0");
    Row("a move to another density (a larger font)", l["density"], "ms", 0, "goal <= 20 ms");
    Row("  memory grown by it", l["density_growth_kib"] / 1024, "MiB", 0, "goal 0");
    if (bus) {
        auto& a = m["a11y"];
        Row("accessibility bridge on: click until painted", a["time"], "ms", a["time"] / f["time"], "");
        Row("accessibility bridge on: peak until painted (against off)", a["click_peak_mib"], "MiB",
            a["click_peak_mib"] / l["click_peak_mib"], "goal <= 1.10 x");
    } else {
        std::printf("  (no session bus: the accessibility bridge not measured)\n");
    }
    std::fflush(stdout);

    struct Long {
        const char* what;
        std::string piece;
        int times;
    };
    for (const Long& one : {Long{"one line of 10 MB, no spaces", "abcdefghij", 1000000},
                            Long{"one line of 300 000 letters", "w", 300000}}) {
        WriteFile(file, one.piece, one.times);
        m = Measure(self, modes, file, runs);
        std::printf("== %s\n", one.what);
        Row("floor: read, decode, line starts", m["floor"]["time"], "ms", 0, "");
        Row("floor: peak", m["floor"]["peak_mib"], "MiB", 0, "");
        Row("empty window with the floor beside it: peak", m["window"]["peak_mib"], "MiB", 0, "");
        Row("click until painted", m["letterfill"]["time"], "ms", 0, "goal <= 200 ms");
        auto& run = m["letterfill"];
        Row("peak until painted (against the floor)", run["click_peak_mib"], "MiB",
            run["click_peak_mib"] / m["floor"]["peak_mib"], "goal <= 2 x");
        Row("peak until painted (against the window with the floor)", run["click_peak_mib"], "MiB",
            run["click_peak_mib"] / m["window"]["peak_mib"], "");
        Steps(m["letterfill"]);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
