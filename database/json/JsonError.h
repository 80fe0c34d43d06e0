#pragma once
// The one error kind of the JSON mapper: parse failures, type mismatches and
// limits all arrive as this, carrying the mapper's message text.
#include <stdexcept>

namespace MMO::DbProxy {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input beyond the mapper's limits (nesting, size): fails the whole
// conversion, also when faulty values are being skipped.
class JsonLimitError : public JsonError {
public:
    using JsonError::JsonError;
};

}  // namespace MMO::DbProxy
