/*
 * Keeps one prepared serializer per C++ type, shared by all threads. Lookups share the lock, and
 * only a miss takes it exclusively. Nothing here removes an entry, and each sits behind a
 * unique_ptr, so a returned reference stays valid when the map rehashes.
 */
#include "model/net/operations/OperationData.h"

#include <mutex>

namespace MMO::Common {

std::shared_mutex OperationData::s_mtAddLocker;
std::unordered_map<std::type_index, std::unique_ptr<Oradun::Vorb::VorbSerializer>>
    OperationData::s_serializers;

const Oradun::Vorb::VorbSerializer& OperationData::GetSerializer(
    std::type_index type, void (*init)(Oradun::Vorb::VorbSerializer&)) {
    {
        std::shared_lock lookup(s_mtAddLocker);
        auto it = s_serializers.find(type);
        if (it != s_serializers.end()) return *it->second;
    }
    std::unique_lock add(s_mtAddLocker);
    // Another thread may have added the type between the two locks.
    auto it = s_serializers.find(type);
    if (it == s_serializers.end()) {
        // Prepared before it goes in, so a failing init leaves no empty entry.
        auto serializer = std::make_unique<Oradun::Vorb::VorbSerializer>();
        // Runs under the exclusive lock, so init must not call GetSerializer.
        init(*serializer);
        it = s_serializers.emplace(type, std::move(serializer)).first;
    }
    return *it->second;
}

std::size_t OperationData::CachedSerializerCount() {
    std::shared_lock lookup(s_mtAddLocker);
    return s_serializers.size();
}

}  // namespace MMO::Common
