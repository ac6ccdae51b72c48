/*
 * Holds the fixed table of shipped languages and looks up a row by id, falling back to the first
 * row.
 */
#include "LanguageTable.h"

namespace app {

const std::array<LanguageRow, 14> &LanguageTable::rows()
{
    static const std::array<LanguageRow, 14> table{{
        {9, "-en", "English"},
        {10, "-es", "Español"},
        {7, "-de", "Deutsch"},
        {6, "-da", "Dansk"},
        {12, "-fr", "Français"},
        {16, "-it", "Italiano"},
        {19, "-nl", "Nederlands"},
        {22, "-pt", "Português"},
        {31, "-tr", "Türkçe"},
        {25, "-ru", "Русский"},
        {4, "-zh", "中文(简体)"},
        {1028, "-zh-TW", "中文(繁體)"},
        {17, "-ja", "日本語"},
        {18, "-ko", "한국어"},
    }};
    return table;
}

const LanguageRow &LanguageTable::find(int id)
{
    for (const LanguageRow &row : rows()) {
        if (row.id == id)
            return row;
    }
    // An id that is in no row (0, for example) gives the default row and never fails.
    return defaultLanguage();
}

} // namespace app
