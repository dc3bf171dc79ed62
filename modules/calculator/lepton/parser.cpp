/*
 * Turns calculator text into an operation tree. Subexpression definitions are cut off the text at
 * each ";" and parsed before the expression itself, so that their finished trees can be copied in
 * wherever their names occur. Every piece passes through tokenize() and then through
 * parseLimited(), which joins operands by operator precedence and calls parseOperand(), which
 * calls back into it for nested parts. The token position, the tree height and one Limits count
 * travel through this recursion by reference, so size is checked while the tree grows. The
 * remaining functions edit text before parsing or map names and operator characters to operations.
 */
#include "modules/calculator/lepton/parser.h"

#include "modules/calculator/lepton/exception.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string_view>
#include <utility>

namespace Lepton
{

namespace
{

using Op = Operation;

// The operator characters, in the order of their precedences below.
constexpr std::string_view kOperators = "+-*/^@>";
// Indexed by the character's place in kOperators, so both must change together. In 2+3*4 the "*"
// has precedence 1 against 0 for "+", so 3*4 becomes the right operand of the sum.
constexpr int kPrecedence[] = {0, 0, 1, 1, 3, 3, 5};
constexpr std::string_view kDigits = "0123456789";
// Unary minus parses its operand with this minimum precedence: "^" and ">"
// bind tighter, so -2^2 is -(2^2).
constexpr int kNegatePrecedence = 2;

// Thrown both for recursion depth (parseLimited) and for tree height (Limits::checkHeight).
const char* const kTooDeep = "Parse error: expression nested too deeply";
const char* const kTooLarge = "Parse error: expression too large";

// White space of the C locale.
bool isSpace(char c)
{
    // Written out instead of calling std::isspace, whose answer depends on the global locale and
    // which is undefined for negative char values, such as UTF-8 bytes where char is signed.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    // A string_view leaves out the terminating zero, so a NUL character in the text does not count
    // as a digit; the same holds for isOperator().
    return kDigits.find(c) != std::string_view::npos;
}

bool isOperator(char c)
{
    return kOperators.find(c) != std::string_view::npos;
}

// The token text as a double, read in the C locale. The longest prefix
// that forms a number counts (2e reads as 2, 1e5.5 as 1e5), a text without
// digits reads as 0, and a magnitude beyond the double range as infinity.
double numberValue(const std::string& text)
{
    // Created once, on the first call, and kept for the life of the process. Under a global locale
    // with a decimal comma, plain strtod would stop at the point and read 2.5 as 2.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// The measure of a finished tree: levels from root to deepest leaf, and total nodes.
struct Shape {
    int height = 0;
    size_t nodes = 0;
};

// Counts recursively; a leaf has height 1 and one node. For 1+2*3 the product has height 2 and 3
// nodes, so the sum has height 3 and 5 nodes.
Shape shapeOf(const ExpressionNode& node)
{
    Shape shape{1, 1};
    for (const ExpressionNode& child : node.getChildren()) {
        const Shape c = shapeOf(child);
        shape.height = std::max(shape.height, c.height + 1);
        shape.nodes += c.nodes;
    }
    return shape;
}

struct FunctionRow {
    const char* name;
    Op::Id id;
};

// Names are matched exactly and case-sensitively, without the "(" that a Function token carries.
constexpr FunctionRow kFunctions[] = {
    {"sqrt", Op::SQRT},     {"exp", Op::EXP},          {"log", Op::LOG},       {"sin", Op::SIN},
    {"cos", Op::COS},       {"sec", Op::SEC},          {"csc", Op::CSC},       {"tan", Op::TAN},
    {"cot", Op::COT},       {"asin", Op::ASIN},        {"acos", Op::ACOS},     {"atan", Op::ATAN},
    {"sinh", Op::SINH},     {"cosh", Op::COSH},        {"tanh", Op::TANH},     {"erf", Op::ERF},
    {"erfc", Op::ERFC},     {"step", Op::STEP},        {"delta", Op::DELTA},   {"square", Op::SQUARE},
    {"cube", Op::CUBE},     {"recip", Op::RECIPROCAL}, {"min", Op::MIN},       {"max", Op::MAX},
    {"abs", Op::ABS},       {"sin_r", Op::SIN_R},      {"cos_r", Op::COS_R},   {"tan_r", Op::TAN_R},
    {"cot_r", Op::COT_R},   {"asin_r", Op::ASIN_R},    {"acos_r", Op::ACOS_R}, {"atan_r", Op::ATAN_R},
    {"acot_r", Op::ACOT_R}, {"sin_o", Op::SIN_O},      {"cos_o", Op::COS_O},   {"tan_o", Op::TAN_O},
    {"cot_o", Op::COT_O},   {"asin_o", Op::ASIN_O},    {"acos_o", Op::ACOS_O}, {"atan_o", Op::ATAN_O},
    {"acot_o", Op::ACOT_O}, {"sin_g", Op::SIN_G},      {"cos_g", Op::COS_G},   {"tan_g", Op::TAN_G},
    {"cot_g", Op::COT_G},   {"asin_g", Op::ASIN_G},    {"acos_g", Op::ACOS_G}, {"atan_g", Op::ATAN_G},
    {"acot_g", Op::ACOT_G}, {"log10", Op::LOG10},      {"ln", Op::LN},         {"cbrt", Op::CBRT},
};
// Adding or removing a row means changing this count too, so a row cannot get lost unnoticed.
static_assert(std::size(kFunctions) == 52);

} // namespace

// What one parse has built so far, against Parser::kMaxNodes.
struct Parser::Limits {
    // Counts nodes created or copied, definitions included, not the size of the final tree. For
    // a+a;a=1+2 it reaches 10: 3 for the definition, 3 for each copy and 1 for the outer sum,
    // though the tree has 7 nodes.
    size_t nodes = 0;

    void add(size_t count)
    {
        nodes += count;
        // Exactly kMaxNodes is still allowed.
        if (nodes > kMaxNodes)
            throw ExceptionCritical(kTooLarge);
    }
    static void checkHeight(int height)
    {
        if (height > kMaxDepth)
            throw ExceptionCritical(kTooDeep);
    }
};

bool isNumberChar(char c)
{
    return c == '.' || isDigit(c);
}

Parser::Parser()
{
    for (const FunctionRow& row : kFunctions)
        functions_.emplace(row.name, row.id);
}

// The returned text is exactly the bytes consumed, white space included, because tokenize()
// advances by its length. It is never empty, so that loop always ends. The first character decides
// the kind; start must be less than text.size().
Token Parser::nextToken(const std::string& text, size_t start) const
{
    const char c = text[start];
    if (c == '(')
        return Token("(", Token::LeftParen);
    if (c == ')')
        return Token(")", Token::RightParen);
    if (c == ',')
        return Token(",", Token::Comma);
    if (isOperator(c))
        return Token(std::string(1, c), Token::Operator);
    if (isSpace(c)) {
        size_t end = start + 1;
        while (end < text.size() && isSpace(text[end]))
            ++end;
        return Token(text.substr(start, end - start), Token::Whitespace);
    }
    // One decimal point and one exponent letter are accepted, so 1.2.3 splits into the numbers 1.2
    // and .3, which the parser later rejects as unexpected text.
    if (isNumberChar(c)) {
        bool foundDecimal = false;
        bool foundExponent = false;
        size_t end = start;
        for (; end < text.size(); ++end) {
            const char ch = text[end];
            if (isDigit(ch))
                continue;
            if (ch == '.' && !foundDecimal) {
                foundDecimal = true;
                continue;
            }
            if ((ch == 'e' || ch == 'E') && !foundExponent) {
                foundExponent = true;
                // A sign directly after the exponent letter belongs to the number: 1e-5 is one
                // token, while 1-5 is three.
                if (end + 1 < text.size() && (text[end + 1] == '-' || text[end + 1] == '+'))
                    ++end;
                continue;
            }
            break;
        }
        return Token(text.substr(start, end - start), Token::Number);
    }
    // Everything else is a name. Digits and points do not end it, so x2 is a single variable. Only
    // a "(" that follows directly makes a function; in "sin (" the space ends the name first and
    // yields a variable.
    for (size_t end = start; end < text.size(); ++end) {
        const char ch = text[end];
        if (ch == '(')
            return Token(text.substr(start, end - start + 1), Token::Function);
        if (isOperator(ch) || ch == ',' || ch == ')' || isSpace(ch))
            return Token(text.substr(start, end - start), Token::Variable);
    }
    return Token(text.substr(start), Token::Variable);
}

std::vector<Token> Parser::tokenize(const std::string& text) const
{
    std::vector<Token> tokens;
    for (size_t pos = 0; pos < text.size();) {
        Token token = nextToken(text, pos);
        pos += token.getText().size();
        if (token.getType() != Token::Whitespace)
            tokens.push_back(std::move(token));
    }
    return tokens;
}

ParsedExpression Parser::parse(const std::string& text) const
{
    return parse(text, UserFunctionMap());
}

// All definitions and the expression share one Limits, so splitting a text into many definitions
// does not raise the node limit.
ParsedExpression Parser::parse(const std::string& text, const UserFunctionMap& userFunctions) const
{
    // The definitions from the last in the text to the first: a definition
    // may use names defined after it, and of two definitions of one name
    // the first in the text wins.
    std::string remaining = text;
    // For a+b;a=b*2;b=3 the list is b=3, a=b*2. The tree of b is then ready when a is parsed, and
    // the result is 3*2+3 with the product as one subtree.
    std::vector<std::string> definitions;
    for (size_t pos = remaining.rfind(';'); pos != std::string::npos; pos = remaining.rfind(';')) {
        std::string definition = trim(remaining.substr(pos + 1));
        // An empty piece, as after a trailing ";", is skipped and is no error.
        if (!definition.empty())
            definitions.push_back(std::move(definition));
        remaining.erase(pos);
    }

    Limits limits;
    SubexpressionMap subexpressions;
    for (const std::string& definition : definitions) {
        const size_t equals = definition.find('=');
        if (equals == std::string::npos)
            throw Exception("Parse error: subexpression does not specify a name");
        std::string name = trim(definition.substr(0, equals));
        if (name.empty())
            throw Exception("Parse error: subexpression does not specify a name");
        // With nothing after the "=", the token list is empty and parseOperand() throws
        // ExceptionUncomplete.
        const std::vector<Token> tokens = tokenize(definition.substr(equals + 1));
        int position = 0;
        int height = 0;
        ExpressionNode tree =
            parseLimited(tokens, position, userFunctions, subexpressions, 0, limits, 0, height);
        if (static_cast<size_t>(position) < tokens.size())
            throw Exception("Parse error: unexpected text at end of subexpression: " +
                            tokens[static_cast<size_t>(position)].getText());
        // The stored tree is already expanded. A definition that uses its own name, or one defined
        // before it in the text, finds no tree for it unless a later definition gave one, and
        // keeps a plain variable; so definitions cannot expand in an endless circle.
        subexpressions[name] = std::move(tree);
    }

    const std::vector<Token> tokens = tokenize(remaining);
    int position = 0;
    int height = 0;
    ExpressionNode root = parseLimited(tokens, position, userFunctions, subexpressions, 0, limits, 0, height);
    // parseLimited() stops without an error at a token that cannot continue the expression, such
    // as the ")" in 1+2), so leftover tokens have to be detected here.
    if (static_cast<size_t>(position) < tokens.size())
        throw ExceptionCritical("Parse error: unexpected text at end of expression: " +
                                tokens[static_cast<size_t>(position)].getText());
    return ParsedExpression(std::move(root));
}

// Starts a fresh node count on each call and does not look at tokens left over; the caller
// compares position with the number of tokens.
ExpressionNode Parser::parsePrecedence(const std::vector<Token>& tokens, int& position,
                                       const UserFunctionMap& userFunctions,
                                       const SubexpressionMap& subexpressions, int minimumPrecedence) const
{
    Limits limits;
    int height = 0;
    return parseLimited(tokens, position, userFunctions, subexpressions, minimumPrecedence, limits, 0,
                        height);
}

// Parses an operand and then the operators of at least minimumPrecedence that follow it. height is
// output only: it receives the height of the returned tree. position ends at the first token not
// consumed.
ExpressionNode Parser::parseLimited(const std::vector<Token>& tokens, int& position,
                                    const UserFunctionMap& userFunctions,
                                    const SubexpressionMap& subexpressions, int minimumPrecedence,
                                    Limits& limits, int depth, int& height) const
{
    // Depth bounds the recursion itself. Height cannot do this alone, since parentheses and
    // unfinished operands add calls before they add any tree level.
    if (depth > kMaxDepth)
        throw ExceptionCritical(kTooDeep);
    ExpressionNode node =
        parseOperand(tokens, position, userFunctions, subexpressions, limits, depth, height);

    // Precedence climbing: every operator is left-associative, so the right
    // operand only takes operators that bind tighter.
    while (static_cast<size_t>(position) < tokens.size() &&
           tokens[static_cast<size_t>(position)].getType() == Token::Operator) {
        const char c = tokens[static_cast<size_t>(position)].getText()[0];
        const int precedence = kPrecedence[kOperators.find(c)];
        if (precedence < minimumPrecedence)
            break;
        ++position;
        int rightHeight = 0;
        // Raising the minimum by one leaves an operator of equal precedence to this loop: 8-3-2
        // becomes (8-3)-2, and 2^3^2 becomes (2^3)^2.
        ExpressionNode right = parseLimited(tokens, position, userFunctions, subexpressions, precedence + 1,
                                            limits, depth + 1, rightHeight);
        height = std::max(height, rightHeight) + 1;
        // A long chain such as 1+1+1 stays at one depth but gains a level with each operator, so
        // 200 terms pass and 201 throw.
        Limits::checkHeight(height);
        limits.add(1);
        std::vector<ExpressionNode> operands;
        operands.reserve(2);
        operands.push_back(std::move(node));
        operands.push_back(std::move(right));
        node = ExpressionNode(operatorOperation(std::string(1, c)), std::move(operands));
    }
    return node;
}

// Reads one operand: a number, a negation, a name, a function call or a parenthesized expression.
// It sets height for the tree returned and moves position past the tokens used.
ExpressionNode Parser::parseOperand(const std::vector<Token>& tokens, int& position,
                                    const UserFunctionMap& userFunctions,
                                    const SubexpressionMap& subexpressions, Limits& limits, int depth,
                                    int& height) const
{
    // Text that stops where an operand is due, such as "2+", is reported as incomplete, since more
    // text could still finish it.
    if (static_cast<size_t>(position) == tokens.size())
        throw ExceptionUncomplete("Parse error: unexpected end of expression");
    const Token& token = tokens[static_cast<size_t>(position)];
    switch (token.getType()) {
    case Token::Number:
        ++position;
        height = 1;
        limits.add(1);
        return ExpressionNode(new Op::Constant(numberValue(token.getText())));
    case Token::Operator: {
        // Only minus has a unary form; a leading "+" is an error.
        if (token.getText() != "-")
            throw ExceptionCritical("Parse error: unexpected token: " + token.getText());
        ++position;
        // "*" binds weaker than the negation, so -2*3 becomes (-2)*3. A further minus recurses, so
        // --2 is a double negation.
        ExpressionNode operand = parseLimited(tokens, position, userFunctions, subexpressions,
                                              kNegatePrecedence, limits, depth + 1, height);
        ++height;
        Limits::checkHeight(height);
        limits.add(1);
        std::vector<ExpressionNode> operands;
        operands.push_back(std::move(operand));
        return ExpressionNode(new Op::Negate(), std::move(operands));
    }
    case Token::Variable: {
        ++position;
        const auto found = subexpressions.find(token.getText());
        if (found == subexpressions.end()) {
            height = 1;
            limits.add(1);
            return ExpressionNode(new Op::Variable(token.getText()));
        }
        // Subexpressions expand while parsing; a chain of them can double
        // the size at every step, so the copy is counted first.
        const Shape shape = shapeOf(found->second);
        height = shape.height;
        Limits::checkHeight(height);
        limits.add(shape.nodes);
        return found->second;
    }
    case Token::Function: {
        // The "(" is part of the Function token, so the arguments start at the next one.
        ++position;
        std::vector<ExpressionNode> arguments;
        height = 0;
        // At least one argument is required: in f() the ")" arrives where an operand is expected
        // and throws ExceptionCritical.
        for (;;) {
            int argumentHeight = 0;
            arguments.push_back(parseLimited(tokens, position, userFunctions, subexpressions, 0, limits,
                                             depth + 1, argumentHeight));
            height = std::max(height, argumentHeight);
            if (static_cast<size_t>(position) >= tokens.size() ||
                tokens[static_cast<size_t>(position)].getType() != Token::Comma)
                break;
            ++position;
        }
        if (static_cast<size_t>(position) >= tokens.size() ||
            tokens[static_cast<size_t>(position)].getType() != Token::RightParen)
            throw ExceptionUncomplete("Parse error: unbalanced parentheses");
        ++position;
        ++height;
        Limits::checkHeight(height);
        limits.add(1);
        // The name is resolved only after the closing parenthesis, so an unknown function with an
        // unfinished argument list is first reported as incomplete.
        return ExpressionNode(functionOperation(token.getText(), userFunctions), std::move(arguments));
    }
    case Token::LeftParen: {
        ++position;
        ExpressionNode inner =
            parseLimited(tokens, position, userFunctions, subexpressions, 0, limits, depth + 1, height);
        if (static_cast<size_t>(position) >= tokens.size() ||
            tokens[static_cast<size_t>(position)].getType() != Token::RightParen)
            throw ExceptionUncomplete("Parse error: unbalanced parentheses");
        ++position;
        // Parentheses leave no node behind; they cost recursion depth but no height.
        return inner;
    }
    default:
        throw ExceptionCritical("Parse error: unexpected token: " + token.getText());
    }
}

// User functions are looked up first and so replace a built-in of the same name. Their pointers
// are dereferenced and must not be null. The last character of the token text is dropped as the
// "(" without being checked.
Operation* Parser::functionOperation(const std::string& tokenText, const UserFunctionMap& userFunctions) const
{
    const std::string name = tokenText.substr(0, tokenText.empty() ? 0 : tokenText.size() - 1);
    const auto user = userFunctions.find(name);
    if (user != userFunctions.end())
        return new Op::Custom(name, user->second->clone());
    const auto found = functions_.find(name);
    if (found == functions_.end())
        throw Exception("Parse error: unknown function: " + name);
    return createBasicOperation(found->second);
}

Operation* Parser::operatorOperation(const std::string& operatorText)
{
    // Same order as kOperators: "^" is at index 4 and gives POWER.
    static constexpr Op::Id kOperations[] = {Op::ADD,   Op::SUBTRACT, Op::MULTIPLY,   Op::DIVIDE,
                                             Op::POWER, Op::ROOT,     Op::PRIOR_POWER};
    // Checked before the lookup, because find() would return npos for another character and index
    // outside the table.
    if (operatorText.size() != 1 || !isOperator(operatorText[0]))
        throw Exception("Parse error: unknown operator");
    return createBasicOperation(kOperations[kOperators.find(operatorText[0])]);
}

// Works on the count alone: "2*(3+sin(30" has two more "(" than ")" and gets "))". A balance of
// zero or less leaves the text unchanged.
void Parser::closeParentheses(std::string& text)
{
    long balance = 0;
    for (const char c : text) {
        if (c == '(')
            ++balance;
        else if (c == ')')
            --balance;
    }
    if (balance > 0)
        text.append(static_cast<size_t>(balance), ')');
}

// Adds no separators; a Function token brings its own "(".
std::string Parser::joinTokens(const std::vector<Token>& tokens)
{
    std::string text;
    for (const Token& token : tokens)
        text += token.getText();
    return text;
}

// "2 sin(30)" becomes "2*sin(30)". Only the pair number and function is handled; 2x and 2(3) get
// no "*".
void Parser::insertImplicitMultiplication(std::string& text) const
{
    const std::vector<Token> tokens = tokenize(text);
    std::vector<Token> result;
    result.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0 && tokens[i].getType() == Token::Function && tokens[i - 1].getType() == Token::Number)
            result.emplace_back("*", Token::Operator);
        result.push_back(tokens[i]);
    }
    text = joinTokens(result);
}

std::string Parser::trim(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && isSpace(text[first]))
        ++first;
    size_t last = text.size();
    // The bound by first keeps a text of white space only from being scanned past its start; the
    // result is then empty.
    while (last > first && isSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace Lepton
