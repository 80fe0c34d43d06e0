/*
 * Looks descriptions up by type identity, builds missing ones through the type's own describe
 * function and keeps whichever was stored first. Lookups share the lock and changes take it alone.
 */
#include "model/serializer/VorbTypeCache.h"

#include <mutex>

namespace Oradun::Vorb {

std::shared_ptr<const VorbMemberInfo> VorbTypeCache::GetTypeInfo(const VorbType& type, bool generate) {
    {
        std::shared_lock lock(_lock);
        auto it = _cache.find(type.id);
        if (it != _cache.end()) return it->second;
    }
    if (!generate) return nullptr;
    // Built outside the lock: describing a record describes its members,
    // which may insert nested records.
    std::shared_ptr<const VorbMemberInfo> built = type.describe(this);
    return CacheInsert(type, std::move(built));
}

std::shared_ptr<const VorbMemberInfo> VorbTypeCache::CacheInsert(const VorbType& type,
                                                                 std::shared_ptr<const VorbMemberInfo> info) {
    std::unique_lock lock(_lock);
    // Two threads may build the same type at once. The first insertion stays, and both callers
    // receive that entry.
    auto [it, inserted] = _cache.try_emplace(type.id, std::move(info));
    return it->second;
}

void VorbTypeCache::ClearCache() {
    std::unique_lock lock(_lock);
    // Descriptions that callers still hold stay alive through their shared pointers.
    _cache.clear();
}

bool VorbTypeCache::RemoveEntry(const VorbType& type) {
    std::unique_lock lock(_lock);
    return _cache.erase(type.id) != 0;
}

size_t VorbTypeCache::Count() const {
    std::shared_lock lock(_lock);
    return _cache.size();
}

}  // namespace Oradun::Vorb
