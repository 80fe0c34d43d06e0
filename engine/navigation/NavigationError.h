#pragma once
// A navigation input refused at the module boundary or a mesh build that
// failed; what() names the shape or parameter at fault.
#include <stdexcept>

namespace Oradun::Engine {

class NavigationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Oradun::Engine
