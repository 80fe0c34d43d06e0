#pragma once
// The logged-in account's items and robots.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "model/inventory/ItemVehicleStorage.h"
#include "model/inventory/Storage.h"

namespace MMO::Client::Vantor::Inventory {

class PlayerVehicleStorage : public MMO::Common::Inventory::ItemVehicleStorage {};

class PlayerStorage : public MMO::Common::Inventory::Storage {
public:
    Oradun::Engine::Event<int32_t> onChangeItem{"PlayerStorage.onChangeItem"};

    // The shared insert; raises onChangeItem with the item's id when it took.
    bool InsertItem(std::shared_ptr<MMO::Common::Inventory::SItemInfo> item, bool overrideIfFound) override;
    MMO::Common::Inventory::Storage::VehicleStoragePtr CreateVehicleStorage() override {
        return std::make_shared<PlayerVehicleStorage>();
    }
    // To the engine log at the error level.
    void OnError(const std::string& text) override;
};

}  // namespace MMO::Client::Vantor::Inventory
