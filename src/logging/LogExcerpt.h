#pragma once

#include <QString>
#include <QStringView>

namespace logging {

// What a log line shows of a text from outside (a peer's stanza, a message of
// the controller): its beginning, however large the text. A peer may put
// hundreds of kilobytes into one attribute, the controller megabytes into one
// message; a line takes a bounded piece of either and says how long the whole
// was. Whatever must be masked is masked before, in the whole text, so that
// no secret across the cut escapes the masking.
class LogExcerpt
{
public:
    LogExcerpt() = delete;

    // The UTF-16 units of a text that a line shows unless it says otherwise.
    static constexpr int kChars = 200;

    enum class Lines {
        Escaped, // one line: line feed, return and tab as \n, \r, \t, other control characters as \xNN
        Kept,    // as they are, for an entry laid out on lines of its own
    };

    // At most `maxChars` units of the text's beginning, never half a surrogate
    // pair, and "..." after them when the text is longer.
    static QString beginning(QStringView text, int maxChars = kChars, Lines lines = Lines::Escaped);

    // The text when it is within the bound; else its beginning and its
    // length, as "abc... (524288 characters)".
    static QString of(QStringView text, int maxChars = kChars, Lines lines = Lines::Escaped);
    // The same for what may be shown of a text of `length` characters
    // (masked already, so perhaps shorter): the length told is the text's.
    static QString ofMasked(QStringView shown, qsizetype length, int maxChars = kChars, Lines lines = Lines::Escaped);
};

} // namespace logging
