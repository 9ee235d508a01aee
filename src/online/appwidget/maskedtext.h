#pragma once
#include <QString>

// A text input that never shows its text: it shows one "•" per character,
// and each edit of what it shows is carried over to the real text.
inline constexpr QChar kMaskChar = QChar(0x2022);

QString maskOf(const QString &text);

struct MaskedEdit {
    QString text;  // the real text after the edit
    QString shown; // what the input shows now: text masked, same length
};

// text: the real text before the edit (the input showed maskOf(text));
// shown: what the input holds after the edit; cursor: its cursor then, which
// stands right after whatever was typed or pasted. What follows the cursor is
// the untouched end; what precedes the first difference, the untouched start.
MaskedEdit applyMaskedEdit(const QString &text, const QString &shown, int cursor);
