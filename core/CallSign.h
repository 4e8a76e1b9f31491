#pragma once
// Call-sign rules shared by every field that takes a call sign.
#include <QString>

namespace CallSign {

// What the call-sign fields are filled with, so that an Austrian call needs only its digit
// and suffix typed.
inline QString prefill() { return QStringLiteral("OE"); }

struct Typed {
    QString text;
    int cursor = 0;
};

// A call typed in full over the prefill: a text (already in upper case) that begins with the
// prefill twice and then a digit ("OEOE1ABC") loses the first copy ("OE1ABC"), a call that
// cannot exist. Any other text stays as it is. The cursor moves back with the removed
// characters, never before the start.
Typed withoutDoubledPrefill(const QString &text, int cursor);

} // namespace CallSign
