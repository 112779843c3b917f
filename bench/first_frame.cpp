// Times programs from their start to the first frame they paint, and reads
// their resident memory then; two programs are run in turn, A B A B ...
//
//   first_frame RUNS CAPTION PROGRAM_A PROGRAM_B
//
// Needs an X server with no window manager (DISPLAY), so that the programs'
// own windows are the root's children.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Starts each program as a child process, watches the X root window for a new window with the
// given caption, and takes the time and resident memory at the first damage report on it. Measure
// handles one such run from spawn to exit; main calls it for A and B alternately and prints
// medians. The one display connection is shared by all runs, so Measure empties its event queue
// before and after each.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A negative `millis` means no frame seen yet; the loop in Measure runs on that.
struct Run {
    double millis;
    long rssKib;
};

// Reads just the UTF-8 title property; a window without it gives an empty name.
std::string WindowName(Display* display, Window window)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// A line such as "VmRSS:   20480 kB" gives 20480, as stol skips the blanks and stops at the unit.
// Gives -1 when there is no such line.
long ResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

Run Measure(Display* display, int damageEvent, const std::string& caption, const char* program)
{
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // Puts the event selection in force before the program starts and throws away events queued by
    // an earlier run.
    XSync(display, True);

    // Taken before the spawn, so process creation and library loading count.
    const auto start = Clock::now();
    pid_t pid;
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error(std::string("cannot start ") + program);

    Damage damage = 0;
    Window target = 0;
    Run run{-1, -1};
    while (run.millis < 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The title is compared when the window is mapped, so the program must have set it by
        // then; other windows are passed over.
        if (event.type == MapNotify && !target) {
            const Window w = event.xmap.window;
            if (WindowName(display, w) == caption) {
                target = w;
                // At this level a report comes when the damaged region turns from empty to
                // non-empty, and nothing here empties it again.
                damage = XDamageCreate(display, w, XDamageReportNonEmpty);
            }
        } else if (event.type == damageEvent + XDamageNotify && target) {
            // The clock is read before /proc, so the memory lookup adds nothing to the time.
            run.millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            run.rssKib = ResidentKib(pid);
        }
    }
    XDamageDestroy(display, damage);
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);  // before the window, and the damage with it, goes
    kill(pid, SIGTERM);
    // Waits for the exit, so this program is gone before the next one is timed.
    waitpid(pid, nullptr, 0);
    return run;
}

// Takes a copy, so sorting leaves the caller's run order alone. An even count averages the middle
// two: 1, 2, 4, 9 gives 3. `values` must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s RUNS CAPTION PROGRAM_A PROGRAM_B\n", argv[0]);
        return 2;
    }
    const int runs = std::stoi(argv[1]);
    const std::string caption = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    int damageEvent, damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "no DAMAGE extension\n");
        return 2;
    }
    std::vector<double> timeA, timeB, rssA, rssB, timeRatio, rssRatio;
    Measure(display, damageEvent, caption, argv[3]);  // warm the caches once each
    Measure(display, damageEvent, caption, argv[4]);
    for (int i = 0; i < runs; ++i) {
        const Run a = Measure(display, damageEvent, caption, argv[3]);
        const Run b = Measure(display, damageEvent, caption, argv[4]);
        timeA.push_back(a.millis), timeB.push_back(b.millis);
        rssA.push_back(a.rssKib), rssB.push_back(b.rssKib);
        // Ratios are taken within a pair, so a slowdown that hits both runs cancels out: 100/80
        // and 120/96 are both 1.25.
        timeRatio.push_back(a.millis / b.millis), rssRatio.push_back(double(a.rssKib) / b.rssKib);
    }
    std::printf("first painted frame: A %.1f ms, B %.1f ms, A/B %.3f (median of %d pairs)\n", Median(timeA),
                Median(timeB), Median(timeRatio), runs);
    std::printf("resident memory:     A %.0f KiB, B %.0f KiB, A/B %.3f\n", Median(rssA), Median(rssB),
                Median(rssRatio));
    XCloseDisplay(display);
    return 0;
}
