// The cost of one click of the symbols window's button into a list that
// already holds 0, 100 000 and 1 000 000 lines: the handler, the insert when
// control returns to the loop, and the repaint.

#include "components/qt/qt_access.h"
#include "symbolfill/Unit2.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Times clicks on the button of the form that Form1 points to and returns the median in
// microseconds; main builds a fresh form for each list size, fills it and sets Form1 before
// calling. Nothing is cleared between clicks, so they all land in the same growing form. `clicks`
// must be at least 1; with 300 the result is element 150 of the sorted costs.
double MedianClickMicros(int clicks)
{
    QWidget* window = components::qt::WindowOf(*Form1);
    std::vector<double> costs;
    for (int i = 0; i < clicks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Form1->Button1->Click();
        QCoreApplication::processEvents();
        window->repaint();
        costs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(costs.begin(), costs.end());
    return costs[costs.size() / 2];
}

}  // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    const int clicks = 300;
    double base = 0;
    // Size 0 comes first because its cost becomes `base`, the divisor for each size.
    for (int lines : {0, 100000, 1000000}) {
        auto form = std::make_unique<TForm1>(nullptr);
        Form1 = form.get();
        form->Load();
        form->Show();
        // These entries live outside the form, so a new form does not reset them.
        for (int k = 1; k <= 5; ++k)
            Symbols[k].clear();
        form->Edit1->Text = "sample text";
        for (int i = 0; i < lines; ++i)
            form->Memo1->Lines->Add("line " + std::to_string(i));
        // Work left pending by the fill is done here, not charged to the first click.
        QCoreApplication::processEvents();
        const double cost = MedianClickMicros(clicks);
        if (lines == 0)
            base = cost;
        std::printf("click into %7d lines: %8.1f us (median of %d), %.2f x the cost at 0\n", lines, cost, clicks,
                    cost / base);
        Form1 = nullptr;
    }
    Application->Finalize();
    return 0;
}
