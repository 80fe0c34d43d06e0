/*
 * Keeps an operation's manager pointer in step with its place in the map: set just before
 * insertion, cleared just before removal.
 */
#include "model/operations/OperationTable.h"

namespace MMO::Common {

bool OperationTable::Register(std::shared_ptr<IOperation> op, IOperationsManager* manager) {
    if (!op) return false;
    const Operations::EType type = op->OpType();
    if (m_operations.count(type) != 0) return false;
    // Reached only once the code is known to be free, so a refused operation keeps the manager it
    // had.
    op->OpManager(manager);
    m_operations.emplace(type, std::move(op));
    return true;
}

bool OperationTable::UnRegister(Operations::EType eType) {
    auto it = m_operations.find(eType);
    if (it == m_operations.end()) return false;
    it->second->OpManager(nullptr);
    m_operations.erase(it);
    return true;
}

std::shared_ptr<IOperation> OperationTable::Find(Operations::EType eType) const {
    auto it = m_operations.find(eType);
    return it == m_operations.end() ? nullptr : it->second;
}

}  // namespace MMO::Common
