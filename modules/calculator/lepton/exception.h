#pragma once
// The errors of the expression module. The kind tells the calculator what a
// failed parse means for the text typed so far:
//   ExceptionCritical   no text appended to it can make it an expression
//                       (an operand position holds a token that cannot start
//                       an operand, or text follows a complete expression);
//   ExceptionUncomplete the tokens end where more is required, or a "(" has
//                       no ")";
//   Exception           everything else (unknown names, wrong argument
//                       counts, evaluation errors).

#include <exception>
#include <string>
#include <utility>

namespace Lepton
{

class Exception : public std::exception
{
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

class ExceptionCritical : public Exception
{
  public:
    using Exception::Exception;
};

class ExceptionUncomplete : public Exception
{
  public:
    using Exception::Exception;
};

} // namespace Lepton
