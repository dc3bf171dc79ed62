#pragma once
// The tokenizer and precedence-climbing parser of the expression module: a
// narrow text such as 2*sin_o(30)+x becomes a tree of operations. Errors
// are thrown (exception.h); their kind tells whether more text could still
// make the text an expression.
//
// Operators, lowest binding first, all left-associative:
//   + -  (0)   * /  (1)   unary -  (its operand: 2)   ^ @  (3)   >  (5)
// "@" is the root (a@b is the a-th root of b), ">" a power that binds
// tighter than every other operator.
//
// Nesting is bounded: a tree higher than kMaxDepth levels, operands nested
// deeper than that, or a tree of more than kMaxNodes nodes (subexpressions
// expand) throws ExceptionCritical, so that no text runs the recursion of
// the parser or of the tree functions out of stack.

#include "modules/calculator/lepton/expressionnode.h"
#include "modules/calculator/lepton/operation.h"
#include "modules/calculator/lepton/parsedexpression.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lepton
{

class Token
{
  public:
    // The numbers are part of the interface.
    enum Type : int32_t {
        Number = 0,
        Operator = 1,
        Variable = 2,
        Function = 3, // a name followed by "(", the "(" included
        LeftParen = 4,
        RightParen = 5,
        Comma = 6,
        Whitespace = 7, // never returned by Parser::tokenize
    };
    Token(std::string text, Type type) : text_(std::move(text)), type_(type) {}
    const std::string& getText() const { return text_; }
    Type getType() const { return type_; }

  private:
    std::string text_;
    Type type_;
};

using UserFunctionMap = std::map<std::string, const UserFunction*>;
using SubexpressionMap = std::map<std::string, ExpressionNode>;

// True for "." and the ten digits.
bool isNumberChar(char c);

class Parser
{
  public:
    static constexpr int kMaxDepth = 200;
    static constexpr size_t kMaxNodes = 100000;

    Parser();

    // The tokens of the text in order, without white space.
    std::vector<Token> tokenize(const std::string& text) const;
    // The token that begins at byte `start` (inside the text).
    Token nextToken(const std::string& text, size_t start) const;

    ParsedExpression parse(const std::string& text) const;
    // Subexpression definitions follow the expression after ";", as in
    // a+1;a=2. User functions are cloned into the tree.
    ParsedExpression parse(const std::string& text, const UserFunctionMap& userFunctions) const;
    // One expression from tokens[position]; position moves past the tokens
    // consumed.
    ExpressionNode parsePrecedence(const std::vector<Token>& tokens, int& position,
                                   const UserFunctionMap& userFunctions,
                                   const SubexpressionMap& subexpressions, int minimumPrecedence) const;
    // The operation of a Function token's text ("sin(" gives Sin); the
    // caller owns it.
    Operation* functionOperation(const std::string& tokenText, const UserFunctionMap& userFunctions) const;
    // The binary operation of one of the seven operator texts.
    static Operation* operatorOperation(const std::string& operatorText);

    // Appends a ")" for every "(" not closed.
    static void closeParentheses(std::string& text);
    static std::string joinTokens(const std::vector<Token>& tokens);
    // A "*" between a number and a function that follows it directly
    // (white space between tokens is lost).
    void insertImplicitMultiplication(std::string& text) const;
    // Without leading and trailing white space.
    static std::string trim(const std::string& text);

  private:
    struct Limits;
    ExpressionNode parseLimited(const std::vector<Token>& tokens, int& position,
                                const UserFunctionMap& userFunctions, const SubexpressionMap& subexpressions,
                                int minimumPrecedence, Limits& limits, int depth, int& height) const;
    ExpressionNode parseOperand(const std::vector<Token>& tokens, int& position,
                                const UserFunctionMap& userFunctions, const SubexpressionMap& subexpressions,
                                Limits& limits, int depth, int& height) const;

    std::map<std::string, Operation::Id> functions_;
};

} // namespace Lepton
