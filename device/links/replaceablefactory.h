#pragma once
// A factory of objects of one kind that tests (or the program at start-up)
// replace: an installed function when there is one, else the default.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

template <class T> class ReplaceableFactory
{
  public:
    using Function = std::function<std::unique_ptr<T>()>;

    explicit ReplaceableFactory(Function fallback) : fallback_(std::move(fallback)) {}

    std::unique_ptr<T> Make()
    {
        Function f;
        {
            std::lock_guard<std::mutex> guard(lock_);
            f = installed_ ? installed_ : fallback_;
        }
        return f();
    }
    // An empty function restores the default.
    void Install(Function f)
    {
        std::lock_guard<std::mutex> guard(lock_);
        installed_ = std::move(f);
    }

  private:
    std::mutex lock_; // guards installed_
    Function installed_;
    Function fallback_;
};
