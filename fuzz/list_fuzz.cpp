// Fuzzes the way from the file to the list: arbitrary bytes as "C:\f1.txt",
// one click of the letters window, and what comes out of the list. Each line
// of the file (by the file rules, written here apart from the reader) must
// come back from Lines as it was read (the bytes themselves where they are
// UTF-8, else their Windows-1251 reading), Letters must keep the bytes, a copy
// of the whole list must carry the lines and nothing else, and a screen reader
// must be given them as the box shows them, with nothing added. Then the box
// is edited as a user would, with appends, undo and redo in between, and its
// text checked against a plain copy edited alike, where appends are never
// undone.

#include "components/core/text/text_encoding.h"
#include "components/qt/qt_access.h"
#include "components/qt/qt_list_box.h"
#include "fuzz/fuzz_check.h"
#include "letterfill/Unit3.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using fuzz::Check;
using fuzz::Fail;

namespace {

// The file's lines: the text before the first Ctrl+Z, cut at each LF, every CR
// dropped; a last piece with no LF is a line when it is not empty.
std::vector<std::string> Model(std::string_view file)
{
    const std::string_view text = file.substr(0, file.find('\x1A'));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        std::string line;
        for (char c : text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start))
            if (c != '\r')
                line += c;
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    return lines;
}

// What the box shows for a character: a control character (but tab and line
// feed) as its control picture, the document's own separators as U+FFFD.
constexpr char16_t kShown[] = {
    u'\u2400', u'\u2401', u'\u2402', u'\u2403', u'\u2404', u'\u2405', u'\u2406', u'\u2407',
    u'\u2408', u'\t',     u'\n',     u'\u240B', u'\u240C', u'\u240D', u'\u240E', u'\u240F',
    u'\u2410', u'\u2411', u'\u2412', u'\u2413', u'\u2414', u'\u2415', u'\u2416', u'\u2417',
    u'\u2418', u'\u2419', u'\u241A', u'\u241B', u'\u241C', u'\u241D', u'\u241E', u'\u241F',
};

QString AsShown(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20)
            c = QChar(kShown[c.unicode()]);
        else if (c == QChar(0x2029) || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = QChar(0xFFFD);
    }
    return shown;
}

std::filesystem::path home;
TForm1* form = nullptr;
components::qt::ListBox* box = nullptr;

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

void Edit(std::string_view script, const QString& listed);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/list-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        Fail("no folder for the file");
    home = pattern;
    setenv("HOME", pattern, 1);
    Application->Initialize();
    Application->CreateForm(Form1);
    // The windows go before the toolkit, as at the end of a run.
    std::atexit([] { Application->Finalize(); });
    form = Form1;
    box = dynamic_cast<components::qt::ListBox*>(components::qt::WidgetOf(*form->Memo1));
    Check(box != nullptr, "no box");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(home / "f1.txt", std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    form->Memo1->Lines->Clear();
    form->Button1Click(form);

    const std::vector<std::string> lines = Model(file);
    Check(form->Memo1->Lines->Count() == static_cast<int>(lines.size()), "not the file's number of lines");
    std::string all;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string utf8 = components::AnsiToUtf8(lines[i]);
        Check(form->Memo1->Lines->Get(static_cast<int>(i)) == utf8, "a line of the list differs from the file's");
        if (i < 15)
            Check(Letters[i + 1] == lines[i], "Letters does not keep the bytes");
        all += utf8 + '\n';
    }
    const QString text = QString::fromUtf8(all.data(), static_cast<qsizetype>(all.size()));

    // Lines were read with the batch still pending; the box has it once the handler is back in the loop.
    QApplication::processEvents();
    QApplication::clipboard()->clear();  // an empty list copies nothing
    box->selectAll();
    box->copy();
    Check(QApplication::clipboard()->text() == text, "a copy differs from the lines");

    QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(box)->textInterface();
    Check(read->characterCount() == text.size(), "a screen reader's count differs");
    Check(read->text(0, read->characterCount()) == AsShown(text), "a screen reader's text differs");

    Edit(file, text);
    return 0;
}

namespace {

// The user's edits, read from the input, three bytes each: what, where, how much.
void Edit(std::string_view script, const QString& listed)
{
    struct Step {
        qsizetype offset;
        QString removed;
        QString inserted;
    };
    static const QString kTyped[] = {"x",
                                     " ",
                                     "\n",
                                     QString::fromUtf16(u"\u0416"),
                                     QString(QChar(1)),
                                     QString::fromUtf16(u"\U0001F600"),
                                     QString(QChar(0)),
                                     QString::fromUtf16(u"\u2029")};
    QString plain = listed;
    std::vector<Step> steps;
    std::size_t done = 0;
    const auto apply = [&](qsizetype offset, qsizetype removed, const QString& inserted) {
        plain.replace(offset, removed, inserted);
    };
    for (std::size_t i = 0; i + 3 <= script.size() && i < 3 * 12; i += 3) {
        const auto what = static_cast<unsigned char>(script[i]) % 6;
        const qsizetype at = static_cast<unsigned char>(script[i + 1]) * (plain.size() + 1) / 256;
        const auto much = static_cast<unsigned char>(script[i + 2]);
        if (what <= 1) {
            // Typed, or a stretch deleted.
            const QString inserted = what == 0 ? kTyped[much % 8] : QString();
            const qsizetype removed = what == 0 ? 0 : std::min<qsizetype>(much % 9, plain.size() - at);
            if (inserted.isEmpty() && removed == 0)
                continue;
            box->replace(static_cast<std::size_t>(at), static_cast<std::size_t>(at + removed), View(inserted));
            steps.resize(done);
            steps.push_back({at, plain.mid(at, removed), inserted});
            done = steps.size();
            apply(at, removed, inserted);
        } else if (what == 2 && done > 0) {
            box->undo();
            const Step& s = steps[--done];
            apply(s.offset, s.inserted.size(), s.removed);
        } else if (what == 3 && done < steps.size()) {
            box->redo();
            const Step& s = steps[done++];
            apply(s.offset, s.removed.size(), s.inserted);
        } else if (what == 4) {
            // A click's line: never undone.
            form->Memo1->Lines->Add(std::string(much % 4, 'a'));
            QApplication::processEvents();
            if (!plain.isEmpty() && !plain.endsWith('\n'))
                plain += '\n';
            plain += QString(much % 4, 'a') + '\n';
        } else if (what == 5) {
            box->setSelection(static_cast<std::size_t>(at), static_cast<std::size_t>(at + much % 9));
            box->viewport()->grab();  // laid out and painted where it is
        }
    }

    const std::u16string_view model = box->text().Text(0, box->text().BoxLength());
    Check(model == View(plain), "the edited text differs from its plain copy");
    Check(box->text().Pending().empty(), "appended lines were left pending");
    QApplication::clipboard()->clear();
    box->selectAll();
    box->copy();
    Check(QApplication::clipboard()->text() == plain, "a copy of the edited text differs");
    QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(box)->textInterface();
    Check(read->text(0, read->characterCount()) == AsShown(plain), "a screen reader's edited text differs");
}

}  // namespace
