/*
 * Sets an environment variable for the object's lifetime, so processes started meanwhile inherit
 * it, and at destruction restores the earlier value or unsets it.
 */
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

// An environment variable for the processes started while the object lives.
class SetForChildren {
public:
    SetForChildren(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied here, since a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~SetForChildren()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    SetForChildren(const SetForChildren&) = delete;
    SetForChildren& operator=(const SetForChildren&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
