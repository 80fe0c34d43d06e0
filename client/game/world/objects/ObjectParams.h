#pragma once
// Checked reads of the parameters of a level object's event. A required
// parameter that is missing or of another kind throws
// ObjectMessageError: the message ends there and the dispatcher logs it.
#include <stdexcept>
#include <string>
#include <variant>

#include "model/world/PropertyValue.h"

namespace MMO::Client::Vantor::World::Objects {

class ObjectMessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of name as a T; throws when it is missing or not a T.
template <class T>
const T& RequireParam(const MMO::Common::PropertyTable& params, const char* kind, const std::string& name) {
    const MMO::Common::PropertyValue* v = params.Find(name);
    if (!v || std::holds_alternative<std::monostate>(*v))
        throw ObjectMessageError(std::string(kind) + ": missing parameter " + name);
    if (const T* t = std::get_if<T>(v)) return *t;
    throw ObjectMessageError(std::string(kind) + ": parameter " + name + " is " +
                             MMO::Common::ShortTypeName(*v));
}

}  // namespace MMO::Client::Vantor::World::Objects
