#pragma once
// Marks members of a record that the JSON form leaves out when writing
// (reading still fills them when the text has them):
//
//   struct Cached { int32_t m_id = 0; int32_t m_cache = 0;
//                   VORB_RECORD(Cached, m_id, m_cache)
//                   RC_JSON_IGNORE(m_cache) };
#include <string_view>

#include "model/serializer/VorbRecord.h"

#define RC_JSON_NAME_(member) #member
#define RC_JSON_IGNORE(...) \
    static constexpr std::string_view JsonIgnoreAttribute[] = {VORB_FOR_EACH(RC_JSON_NAME_, __VA_ARGS__)};
