#pragma once
#include <QString>

// Input rules of the number fields. A field's text is kept apart from the
// number it stores: the rule decides what the field shows after an edit, the
// handler then reads the number from that text (an emptied field stays empty
// while 0 is stored).

struct TextEdit {
    QString text;          // what the field shows after the edit
    bool changed = false;  // differs from the text before the edit; only then does the handler run
};

// Whole-number field: every character that is not a digit 0-9 is removed,
// then the text is limited to maxLength characters. A longer text is cut to
// maxLength, unless the field was already full, in which case the edit is
// refused (typing into a full field does nothing).
TextEdit applyDigitRule(const QString &oldText, const QString &newText, int maxLength);

// Decimal field: keeps the part at the start of the text made of one or more
// digits, an optional point and at most two decimals, and drops the rest
// ("1.234" -> "1.23", "12.x" -> "12."). An edit that would keep nothing of a
// non-empty text (a leading point or letter, or deleting the first digit of
// "1.5") is refused rather than clearing the field; an emptied field is
// accepted.
TextEdit applyDecimalRule(const QString &oldText, const QString &newText);

// The number a whole-number field's text denotes: its digits read in base ten
// (leading zeros do not count); 0 for an empty or unreadable text or one too
// large for an int.
int readWholeText(const QString &text);

// The number a decimal field's text denotes ("12." is 12.0), independent of
// the locale; 0.0 for an empty or unreadable text.
double readDecimalText(const QString &text);
