#pragma once
// A weak reference that does not keep its target alive; one implementation
// for the application layer and the client core's object pools.
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace Utils {

template <class T>
class WPtr {
public:
    WPtr() = default;
    WPtr(const std::shared_ptr<T>& target) : m_target(target) {}

    // The target, or null once it is gone.
    std::shared_ptr<T> Obj() const { return m_target.lock(); }

    // A weak pointer to the same target as U; throws std::bad_cast when the
    // target is not a U. A target that is gone gives an empty pointer.
    template <class U>
    WPtr<U> Cast() const {
        std::shared_ptr<T> target = m_target.lock();
        if (!target) return {};
        if constexpr (std::is_convertible_v<T*, U*>) {
            return WPtr<U>(std::static_pointer_cast<U>(target));
        } else {
            std::shared_ptr<U> cast = std::dynamic_pointer_cast<U>(target);
            if (!cast) throw std::bad_cast();
            return WPtr<U>(cast);
        }
    }

private:
    std::weak_ptr<T> m_target;
};

}  // namespace Utils
