#pragma once
#include <functional>
#include <stdexcept>

// The root of the class library's objects.
class TObject {
public:
    virtual ~TObject() = default;
};

// A method reference: code bound to its object. An empty one is not assigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Raised by the class library for an operation that the object's state does not allow.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
