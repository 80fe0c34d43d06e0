#pragma once
// Languages of the interface; the stored "language" holds the number.
#include <cstdint>

#include "base/EnumList.h"

#define RC_ELANGUAGE_LIST(X) X(NOT_INITED, 0) X(RU, 1) X(EN, 2)
RC_ENUM(ELanguage, int32_t, RC_ELANGUAGE_LIST)

// A language with texts: RU or EN. Any other value (NOT_INITED, a stored
// number from another build) falls back to EN.
constexpr ELanguage LanguageWithTexts(ELanguage l) {
    return l == ELanguage::RU ? ELanguage::RU : ELanguage::EN;
}
