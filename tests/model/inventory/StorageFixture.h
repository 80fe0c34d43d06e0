#pragma once
// A storage that records what it reports and how many robot models it made.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "model/inventory/Storage.h"

namespace InventoryFixture {

class RecordingStorage : public MMO::Common::Inventory::Storage {
public:
    std::atomic<int> made{0};

    std::vector<std::string> Errors() const {
        std::lock_guard lock(m_errorsLock);
        return m_errors;
    }
    VehicleStoragePtr CreateVehicleStorage() override {
        ++made;
        return Storage::CreateVehicleStorage();
    }

protected:
    void OnError(const std::string& error) override {
        std::lock_guard lock(m_errorsLock);
        m_errors.push_back(error);
    }

private:
    mutable std::mutex m_errorsLock;
    std::vector<std::string> m_errors;
};

}  // namespace InventoryFixture
