#include "client/reception/PlayerStorage.h"

#include "client/PeerLog.h"
#include "engine/core/EngineContext.h"

namespace MMO::Client::Vantor::Inventory {

bool PlayerStorage::InsertItem(std::shared_ptr<MMO::Common::Inventory::SItemInfo> item,
                               bool overrideIfFound) {
    const int32_t id = item ? item->m_id : 0;
    const bool ok = Storage::InsertItem(std::move(item), overrideIfFound);
    if (ok) onChangeItem.Invoke(id);
    return ok;
}

// The lookups that fail name ids the server sent, so a server can repeat them.
void PlayerStorage::OnError(const std::string& text) {
    if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent())
        PeerLog::Of(*ctx).Error("reception", "storage lookup", text);
}

}  // namespace MMO::Client::Vantor::Inventory
