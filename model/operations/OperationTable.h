#pragma once

#include <memory>
#include <unordered_map>

#include "model/operations/EType.h"
#include "model/operations/IOperation.h"

namespace MMO::Common {

class IOperationsManager;

// The registered operations of one manager, by code. Not locked: the client
// manager guards it with its own lock, the server's is filled before use.
class OperationTable {
public:
    // False, changing nothing, for null or a code already taken; otherwise
    // stores op and makes manager its OpManager.
    bool Register(std::shared_ptr<IOperation> op, IOperationsManager* manager);
    // False when nothing is registered under eType; otherwise clears the
    // operation's OpManager and removes it.
    bool UnRegister(Operations::EType eType);
    // The operation under eType, or null.
    std::shared_ptr<IOperation> Find(Operations::EType eType) const;

private:
    std::unordered_map<Operations::EType, std::shared_ptr<IOperation>> m_operations;
};

}  // namespace MMO::Common
