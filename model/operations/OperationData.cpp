/*
 * Keeps one serializer per record type for the whole process: lookups share the lock, and a
 * missing type is built and inserted under exclusive ownership.
 */
#include "model/operations/OperationData.h"

#include <mutex>

namespace MMO::Common {

std::shared_mutex& OperationData::AddLocker() {
    static std::shared_mutex s_mtAddLocker;
    return s_mtAddLocker;
}

OperationData::SerializerMap& OperationData::Serializers() {
    static SerializerMap s_serializers;
    return s_serializers;
}

const Oradun::Vorb::VorbSerializer& OperationData::GetSerializer(
    std::type_index type, void (*init)(Oradun::Vorb::VorbSerializer&)) {
    auto& serializers = Serializers();
    {
        std::shared_lock lookup(AddLocker());
        auto it = serializers.find(type);
        // The reference stays valid after unlocking: the map holds pointers, so a rehash moves no
        // serializer.
        if (it != serializers.end()) return *it->second;
    }
    std::unique_lock add(AddLocker());
    // Another thread may have added the type between the two locks.
    auto it = serializers.find(type);
    if (it == serializers.end()) {
        // Prepared before it goes in, so a failing init leaves no empty entry.
        auto serializer = std::make_unique<Oradun::Vorb::VorbSerializer>();
        // Runs under the exclusive lock, so init must not call GetSerializer.
        init(*serializer);
        it = serializers.emplace(type, std::move(serializer)).first;
    }
    return *it->second;
}

std::size_t OperationData::CachedSerializerCount() {
    std::shared_lock lookup(AddLocker());
    return Serializers().size();
}

}  // namespace MMO::Common
