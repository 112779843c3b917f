/*
 * Carries a program from start to end through one shared application object: Initialize readies
 * the backend, Run shows the main form and loops, and Finalize frees the forms before ending the
 * backend. Handlers run through Dispatch, which turns an escaping exception into an error box.
 */
#include "components/core/classic/application.h"

#include "components/core/native.h"
#include "components/core/text/text_encoding.h"

#include <cctype>
#include <exception>
#include <new>

using components::AnsiToUtf8;
namespace native = components::native;

namespace {

TApplication& TheApplication()
{
    static TApplication application;
    return application;
}

}  // namespace

TApplication* Application = &TheApplication();

TApplication::TApplication() : TComponent(nullptr)
{
    // The backend must outlive the windows this object owns.
    native::backend();
}

TApplication::~TApplication()
{
    DestroyComponents();
}

void TApplication::Initialize()
{
    auto& backend = native::backend();
    backend.initialize();
    if (Title.empty())
        Title = TitleFromExeName(backend.executablePath());
    backend.setApplicationTitle(AnsiToUtf8(Title));
}

void TApplication::Run()
{
    if (mainForm_) {
        showMainForm_();
        native::backend().run();
    }
    Finalize();
}

void TApplication::Finalize()
{
    // Both refer to a form that DestroyComponents frees, so they are cleared first.
    mainForm_ = nullptr;
    showMainForm_ = nullptr;
    DestroyComponents();
    native::backend().finalize();
}

void TApplication::Dispatch(TObject* Sender, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        HandleException(Sender);
    }
}

void TApplication::HandleException(TObject*)
{
    AnsiString message;
    try {
        // Rethrows the current exception to sort it by type; with none being handled, this would
        // call std::terminate.
        throw;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    ShowException(message);
}

void TApplication::ShowException(const AnsiString& message)
{
    native::backend().showErrorBox(AnsiToUtf8(Title), AnsiToUtf8(WithFullStop(message)));
}

AnsiString WithFullStop(AnsiString message)
{
    // "Done" gains a full stop, "Done!" does not; the cast makes bytes above 127 count as high
    // where char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

AnsiString TitleFromExeName(std::string_view path)
{
    const auto separator = path.find_last_of("/\\");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // "C:\Bin\MY.APP.EXE" leaves "MY", which becomes "My" below; without a full stop the whole
    // name stays.
    name = name.substr(0, name.find('.'));
    AnsiString title(name);
    for (size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}
