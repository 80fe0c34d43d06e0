/*
 * Tracks when a group of loads is finished: a tree is complete once its root and children are
 * loaded and its wait list is empty. It holds the trees it waits for by shared pointer while they
 * refer back weakly, so that link forms no ownership cycle.
 */
#include "app/assets/ResourceTree.h"

#include <algorithm>

namespace ResourceManagment {

void ResourceTree::Push(std::unique_ptr<IResourcePostLoadProcessor> processor) {
    if (!m_root)
        m_root = std::move(processor);
    else
        m_childs.push_back(std::move(processor));
}

void ResourceTree::WaitResource(const std::shared_ptr<ResourceTree>& tree) {
    if (!tree || tree.get() == this) return;
    m_wait.push_back(tree);
    tree->m_waiters.push_back(weak_from_this());
    // The weak capture lets the callback outlive this tree without keeping it alive.
    std::weak_ptr<ResourceTree> self = weak_from_this();
    tree->m_onSuccessLoad.Add(
        [self](ResourceTree* done) {
            if (auto waiting = self.lock()) waiting->OnWaitResLoaded(done);
        },
        "ResourceTree", "OnWaitResLoaded");
}

void ResourceTree::OnWaitResLoaded(ResourceTree* tree) {
    std::erase_if(m_wait, [tree](const auto& t) { return t.get() == tree; });
}

bool ResourceTree::Complete() const {
    if (!m_root || !m_root->Loaded) return false;
    for (const auto& c : m_childs)
        if (!c->Loaded) return false;
    return m_wait.empty();
}

void ResourceTree::Unload() {
    IsValid = false;
    IsUnloaded = true;
    for (auto& child : m_childs) {
        // One child's exception is logged so that the remaining children and the root are still
        // unloaded.
        try {
            child->Unload();
        } catch (const std::exception& e) {
            Utils::HelperLogError(e.what());
        }
    }
    if (m_root) m_root->Unload();
    // Waiters no longer wait for a tree that will never complete.
    for (const auto& w : m_waiters)
        if (auto waiting = w.lock()) waiting->OnWaitResLoaded(this);
    m_waiters.clear();
}

}  // namespace ResourceManagment
