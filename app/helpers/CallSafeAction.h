#pragma once
// A multicast callback that survives a throwing subscriber: each handler is
// called on its own, a throw is logged and the rest still run. Used for the
// asset loader's completion callbacks.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/helpers/HelperLog.h"

namespace Utils {

template <class T>
class CallSafeAction {
public:
    struct Handler {
        std::function<void(T)> fn;
        // The handler's target and method as the fault line names them.
        std::string target;
        std::string method;
    };

    // The combined handlers in the order added; empty means none.
    std::vector<Handler> Action;

    void Add(std::function<void(T)> fn, std::string target = "?", std::string method = "?") {
        if (fn) Action.push_back({std::move(fn), std::move(target), std::move(method)});
    }

    void SafeInvoke(const T& val) const {
        if (Action.empty()) return;
        // A handler may change the list; the invocation list stays as it was.
        const std::vector<Handler> list = Action;
        for (const Handler& h : list) {
            try {
                h.fn(val);
            } catch (const std::exception& e) {
                Report(h, e.what());
            } catch (...) {
                Report(h, "unknown exception");
            }
        }
    }

private:
    static void Report(const Handler& h, const char* what) {
        HelperLogError("CallSafeAction exception proc:" + h.target + "." + h.method + " :" + what);
    }
};

}  // namespace Utils
