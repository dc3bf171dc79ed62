#pragma once
// Key callbacks: a key of the soft-key panel, a list key or a page action
// bound to one member function of a page, dialog or graph. One table of keys
// can thus run operations of objects of different classes. The holder of a
// callback never owns the bound object.

#include <cstdint>

class Ftion
{
  public:
    explicit Ftion(bool repeat) : repeat(repeat ? 1 : 0) {}
    virtual ~Ftion() = default;

    // Runs the bound member function.
    virtual void Call() = 0;
    // Runs it and reports its result; true for functions without one.
    virtual bool CallResult() = 0;

    // 1: the callback also runs for auto-repeated key presses.
    uint8_t repeat = 0;
};

// Binds a member function returning bool. A virtual member function runs the
// override of the object's class.
template <class T> class FtionBool : public Ftion
{
  public:
    using Function = bool (T::*)();
    FtionBool(T* object, Function function, bool repeat = false)
        : Ftion(repeat), object(object), function(function)
    {
    }
    void Call() override { (object->*function)(); }
    bool CallResult() override { return (object->*function)(); }

    T* object;
    Function function;
};

// Binds a member function without a result; CallResult is always true.
template <class T> class FtionVoid : public Ftion
{
  public:
    using Function = void (T::*)();
    FtionVoid(T* object, Function function, bool repeat = false)
        : Ftion(repeat), object(object), function(function)
    {
    }
    void Call() override { (object->*function)(); }
    bool CallResult() override
    {
        (object->*function)();
        return true;
    }

    T* object;
    Function function;
};
