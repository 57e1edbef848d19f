// String: path, file-name and extension helpers ('\' and '/' separators, searched from the end).
#include "foundation/String.h"

namespace {
// The last separator: '\' wins wherever it is; '/' counts only in a String without any '\'.
size_t LastSeparator(std::string_view s) noexcept {
    const size_t back = s.rfind('\\');
    return back != std::string_view::npos ? back : s.rfind('/');
}
} // namespace

bool String::HasPathSeparator() const noexcept {
    return View().find_first_of("\\/") != npos;
}

size_t String::FileNameStart() const noexcept {
    const size_t sep = LastSeparator(View());
    return sep == npos ? 0 : sep + 1;
}

String String::GetFileName() const {
    return String(View().substr(FileNameStart()));
}

String String::GetDirectory() const {
    return String(View().substr(0, FileNameStart()));
}

String String::GetParentDirectory() const {
    std::string_view s = View();
    if (!s.empty() && s.back() == '\\')
        s.remove_suffix(1);
    const size_t sep = LastSeparator(s);
    return sep == npos ? String() : String(s.substr(0, sep + 1));
}

String String::GetParentFolderName() const {
    const size_t back = View().rfind('\\');
    if (back == npos)
        return *this;
    return String(View().substr(0, back)).GetFileName();
}

// The extension belongs to the file name: a '.' in a folder name is no extension.
String String::GetExtension() const {
    const size_t start = FileNameStart();
    const size_t dot = View().rfind('.');
    if (dot == npos || dot < start)
        return String();
    return String(View().substr(dot + 1));
}

String String::GetFileNameWithoutExtension() const {
    String name = GetFileName();
    const size_t dot = name.View().rfind('.');
    if (dot != npos)
        name.StringBase::erase(dot);
    return name;
}

String& String::RemoveExtension() {
    const size_t dot = View().rfind('.');
    if (dot != npos && dot >= FileNameStart())
        StringBase::erase(dot);
    return *this;
}

String& String::TruncateAtSecondDot() {
    const size_t first = View().find('.');
    if (first == npos)
        return *this;
    const size_t second = View().find('.', first + 1);
    if (second != npos)
        StringBase::erase(second);
    return *this;
}

String& String::SetExtension(const char* extension) {
    return SetExtension(std::string_view(extension ? extension : ""));
}

String& String::SetExtension(std::string_view extension) {
    const String ext(extension); // may point into this String
    const size_t dot = View().rfind('.');
    if (dot != npos && dot >= FileNameStart()) {
        StringBase::erase(dot + 1);
    } else {
        // No extension in the file name: keep the whole path and add one.
        push_back('.');
    }
    StringBase::append(ext.data(), ext.size());
    return *this;
}
