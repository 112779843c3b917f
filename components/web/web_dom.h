#pragma once
// The page's elements as the web backend reaches them, and the page script's
// helpers (page.js, window.fillPage) that hold what must stay in JavaScript.

#include <emscripten/val.h>

#include <string>
#include <string_view>

namespace components::web {

using emscripten::val;

// This emscripten decodes val(const char*) as Latin-1: every text goes over as
// a std::string, which it decodes as UTF-8.
inline val Utf8(std::string_view text)
{
    return val(std::string(text));
}

inline val Document()
{
    return val::global("document");
}

inline val Page()
{
    return val::global("fillPage");
}

inline val ById(const char* id)
{
    return Document().call<val>("getElementById", val(std::string(id)));
}

inline val CreateElement(const char* tag)
{
    return Document().call<val>("createElement", val(std::string(tag)));
}

inline void SetStyle(val& element, const char* property, const std::string& value)
{
    element["style"].call<void>("setProperty", val(std::string(property)), val(value));
}

inline void SetAttribute(val& element, const char* name, std::string_view value)
{
    element.call<void>("setAttribute", val(std::string(name)), Utf8(value));
}

}  // namespace components::web
