#pragma once
// The small exchange list the evaluation's unit tests count with: two codes of region OE 9,
// one of OE 3 and one of OE 1.
#include "contest/ReferenceLists.h"

namespace EvaluationFixture {

inline ExchangeList exchanges()
{
    ExchangeList l;
    l.insert("AM", {"AMSTETTEN", "OE 3"});
    l.insert("W1", {"Westbezirk 1", "OE 9"});
    l.insert("W2", {"Westbezirk 2", "OE 9"});
    l.insert("WI", {"Wien(Stadt)", "OE 1"});
    return l;
}

} // namespace EvaluationFixture
