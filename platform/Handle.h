// The common face of the OS objects that threads wait on: each can be closed before it goes away.
#pragma once

namespace platform {

class Handle {
public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Releases the OS object; every later operation on it fails quietly. False when none was open.
    // No thread may be waiting on the object or using it while it is closed.
    virtual bool Close() = 0;
    virtual bool IsValid() const = 0;

protected:
    ~Handle() = default;
};

} // namespace platform
