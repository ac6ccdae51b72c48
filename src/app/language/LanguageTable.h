#pragma once

#include <QString>

#include <array>

namespace app {

// The languages the viewer ships translations for. The ids are Windows
// primary language ids, except 1028 (Chinese, Taiwan), a full language id:
// the controller and the stored setting speak in those ids.
struct LanguageRow
{
    int id;
    const char *suffix;
    const char *nativeName; // UTF-8
};

class LanguageTable
{
public:
    static const std::array<LanguageRow, 14> &rows();
    static const LanguageRow &defaultLanguage() { return rows().front(); }
    // The row with this id, or the default language.
    static const LanguageRow &find(int id);
};

} // namespace app
