// The tokenizer and the parser: tokens, precedence and associativity against
// the Python reference values, subexpressions, the text helpers, and every
// malformed input with the kind and text of its error.

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/operation.h"
#include "modules/calculator/lepton/parser.h"
#include "tests/modules/calculator/expression_reference.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Lepton::Parser;
using Lepton::Token;

// None stands for a text that parsed; the other three mirror the exception types, so a test can
// check the type and the message together.
enum class Kind { None, Plain, Critical, Uncomplete };

struct Outcome {
    Kind kind = Kind::None;
    std::string message;
};

Outcome ParseOutcome(const std::string& text)
{
    // The first handler that fits is taken, so the general Exception has to stay last; placed
    // first it would catch every type derived from it and report it as Plain.
    try {
        (void)Parser().parse(text);
        return {};
    } catch (const Lepton::ExceptionCritical& e) {
        return {Kind::Critical, e.what()};
    } catch (const Lepton::ExceptionUncomplete& e) {
        return {Kind::Uncomplete, e.what()};
    } catch (const Lepton::Exception& e) {
        return {Kind::Plain, e.what()};
    }
}

TEST(LeptonTokenizer, SplitsTextIntoTypedTokens)
{
    using Tokens = std::vector<std::pair<std::string, Token::Type>>;
    // A function token includes its opening parenthesis, which is why "sin (1)" with a blank gives
    // a variable followed by a parenthesis. A sign belongs to a number only right after the
    // exponent letter: 1e-5 is one token, and the + behind it is an operator. A second point
    // starts a new number in 1.2.3 but not after an exponent, so 1e5.5 stays whole. The tokenizer
    // gives = and ; no meaning of their own.
    const struct {
        std::string text;
        Tokens tokens;
    } cases[] = {
        {"1e-5+sin_o(x)",
         {{"1e-5", Token::Number},
          {"+", Token::Operator},
          {"sin_o(", Token::Function},
          {"x", Token::Variable},
          {")", Token::RightParen}}},
        {" 2 ", {{"2", Token::Number}}},
        {"", {}},
        {"1.2.3", {{"1.2", Token::Number}, {".3", Token::Number}}},
        {"1e5.5*2e", {{"1e5.5", Token::Number}, {"*", Token::Operator}, {"2e", Token::Number}}},
        {"2e+", {{"2e+", Token::Number}}},
        {"2E-3@x2", {{"2E-3", Token::Number}, {"@", Token::Operator}, {"x2", Token::Variable}}},
        {"sin (1)",
         {{"sin", Token::Variable}, {"(", Token::LeftParen}, {"1", Token::Number}, {")", Token::RightParen}}},
        {"min(a,$b)>e",
         {{"min(", Token::Function},
          {"a", Token::Variable},
          {",", Token::Comma},
          {"$b", Token::Variable},
          {")", Token::RightParen},
          {">", Token::Operator},
          {"e", Token::Variable}}},
        {"a=b;\tc", {{"a=b;", Token::Variable}, {"c", Token::Variable}}},
    };
    for (const auto& c : cases) {
        // Text and type are collected as pairs, so one comparison covers the number, the order and
        // the kinds of the tokens.
        Tokens actual;
        for (const Token& t : Parser().tokenize(c.text))
            actual.emplace_back(t.getText(), t.getType());
        EXPECT_EQ(actual, c.tokens) << c.text;
    }
    // tokenize leaves blanks out of its list, so the whitespace token can be seen only through
    // nextToken. The second argument is the start index, here just behind the 2, and the whole run
    // of blanks comes back as one token.
    const Token space = Parser().nextToken("2 \t 3", 1);
    EXPECT_EQ(space.getType(), Token::Whitespace);
    EXPECT_EQ(space.getText(), " \t ");
}

TEST(LeptonParser, EvaluatesLikeThePythonReference)
{
    int checked = 0;
    for (const calctest::ReferenceRow& row : calctest::LoadReferenceRows()) {
        // Only rows of the plain mode are evaluated directly by this parser; the others are passed
        // over and not counted.
        if (row.mode != "plain")
            continue;
        ++checked;
        const double value = Parser().parse(row.expression).evaluate();
        // The value is checked twice: numerically with the tolerance of the helper, then as text
        // with ten digits, which has to match exactly.
        EXPECT_TRUE(calctest::CloseToReference(value, row.value))
            << row.expression << ": " << Lepton::formatNumber(value, 17) << " against " << row.value;
        EXPECT_EQ(Lepton::formatNumber(value, 10), row.text) << row.expression;
    }
    // With no rows the loop would pass without testing anything, so the count is checked at the
    // end.
    EXPECT_GT(checked, 0) << "no reference rows read";
}

TEST(LeptonParser, SubexpressionsExpandAndTheFirstDefinitionWins)
{
    // Definitions follow the main expression after semicolons and may use later ones: x;x=y;y=2
    // goes from x to y to 2. For a name defined twice the first counts, so a;a=1;a=2 is 1. An
    // empty part after the last semicolon is ignored, and blanks around the name and its text are
    // dropped.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"a+1;a=2", 3}, {"x;x=y;y=2", 2}, {"a;a=1;a=2", 1}, {"2;", 2}, {"2; \t", 2}, {"b*b; b = 3 ", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parser().parse(c.text).evaluate(), c.value) << c.text;
    // Nothing named a remains once it is expanded.
    EXPECT_EQ(Parser().parse("a*2;a=x").evaluate({{"x", 4.0}}), 8.0);
}

TEST(LeptonParser, MalformedTextGivesItsErrorKindAndMessage)
{
    // All messages share the prefix "Parse error: ", and some end with the offending token, so the
    // common parts are kept here and the table adds the rest.
    const std::string end = "Parse error: unexpected end of expression";
    const std::string unbalanced = "Parse error: unbalanced parentheses";
    const std::string token = "Parse error: unexpected token: ";
    const std::string trailing = "Parse error: unexpected text at end of expression: ";
    const std::string noName = "Parse error: subexpression does not specify a name";
    // Uncomplete covers text that runs out and a closing parenthesis that is not found where it is
    // due, which includes the comma in (1,2). Critical covers a token that cannot start an
    // operand, and text left over behind a full expression. Unknown functions, wrong argument
    // counts and badly formed definitions are Plain. The point where reading stops decides: foo(
    // ends too early and is Uncomplete, while foo(1) gets as far as the unknown name.
    const struct {
        std::string text;
        Kind kind;
        std::string message;
    } cases[] = {
        {"", Kind::Uncomplete, end},
        {" \t ", Kind::Uncomplete, end},
        {"2+", Kind::Uncomplete, end},
        {"-", Kind::Uncomplete, end},
        {"sin(", Kind::Uncomplete, end},
        {"foo(", Kind::Uncomplete, end},
        {"(2", Kind::Uncomplete, unbalanced},
        {"(1,2)", Kind::Uncomplete, unbalanced},
        {"min(1,2", Kind::Uncomplete, unbalanced},
        {")", Kind::Critical, token + ")"},
        {"*2", Kind::Critical, token + "*"},
        {"+2", Kind::Critical, token + "+"},
        {"sin()", Kind::Critical, token + ")"},
        {"2+,", Kind::Critical, token + ","},
        {"2)", Kind::Critical, trailing + ")"},
        {"2(3)", Kind::Critical, trailing + "("},
        {"2 3", Kind::Critical, trailing + "3"},
        {"1.2.3", Kind::Critical, trailing + ".3"},
        {"sin (1)", Kind::Critical, trailing + "("},
        {"foo(1)", Kind::Plain, "Parse error: unknown function: foo"},
        {"acot(1)", Kind::Plain, "Parse error: unknown function: acot"},
        {"sin(1,2)", Kind::Plain, "Parse error: wrong number of arguments to function: sin"},
        {"max(1)", Kind::Plain, "Parse error: wrong number of arguments to function: max"},
        {"x;=2", Kind::Plain, noName},
        {"x;a", Kind::Plain, noName},
        {"x; =2", Kind::Plain, noName},
        {"x;a=2 3", Kind::Plain, "Parse error: unexpected text at end of subexpression: 3"},
        {"x;a=", Kind::Uncomplete, end},
    };
    for (const auto& c : cases) {
        // The text is quoted in the failure output because some inputs are empty or only blanks.
        const Outcome outcome = ParseOutcome(c.text);
        EXPECT_EQ(outcome.kind, c.kind) << "'" << c.text << "': " << outcome.message;
        EXPECT_EQ(outcome.message, c.message) << "'" << c.text << "'";
    }
}

TEST(LeptonParser, DeepOrHugeInputEndsWithACriticalError)
{
    const std::string deep = "Parse error: expression nested too deeply";
    // Derived from the parser's own limit, so the bracket and minus cases follow along if the
    // limit changes. The fixed 1000 used further down does not, and would have to grow if the
    // limit came near it.
    const int over = Parser::kMaxDepth + 1;
    // Sums group to the left, so each +1 puts one more level on top of the tree. The depth limit
    // has to count these levels too, although the text has no parentheses.
    std::string chain = "1";
    for (int i = 0; i < 1000; ++i)
        chain += "+1";
    // Each definition doubles the expanded tree.
    std::string doubling = "a0";
    // Gives a0=a1*a1 up to a39=a40*a40, so a short text would expand to 2^40 leaves, about 10^12.
    // The tree is only some 40 levels deep, so the depth limit does not stop it and a limit on
    // size has to.
    for (int i = 0; i < 40; ++i)
        doubling += ";a" + std::to_string(i) + "=a" + std::to_string(i + 1) + "*a" + std::to_string(i + 1);
    doubling += ";a40=x";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {std::string(over, '(') + "1" + std::string(over, ')'), deep},
        {std::string(over, '('), deep},
        {std::string(over, '-') + "1", deep},
        {"2^" + std::string(1000, '-') + "1", deep},
        {chain, deep},
        {doubling, "Parse error: expression too large"},
    };
    // The inputs can run to a thousand characters and more, so the failure output shows only the
    // first 40.
    for (const auto& c : cases) {
        const Outcome outcome = ParseOutcome(c.text);
        EXPECT_EQ(outcome.kind, Kind::Critical) << c.text.substr(0, 40);
        EXPECT_EQ(outcome.message, c.message) << c.text.substr(0, 40);
    }
    // Just within the bound still parses.
    const int within = Parser::kMaxDepth - 1;
    EXPECT_EQ(Parser().parse(std::string(within, '(') + "7" + std::string(within, ')')).evaluate(), 7.0);
}

TEST(LeptonParser, ParsePrecedenceStopsAtTheFirstTokenItDoesNotTake)
{
    const Parser parser;
    const std::vector<Token> tokens = parser.tokenize("1+2*3)+4");
    // position is both input and output: the index of the first token to read, and afterwards that
    // of the first one not taken.
    int position = 0;
    const Lepton::ParsedExpression first(parser.parsePrecedence(tokens, position, {}, {}, 0));
    // The tokens are 1 + 2 * 3 ) + 4, so index 5 is the closing parenthesis. It is left for the
    // caller and is no error here; what was read gives 1 + 6 = 7.
    EXPECT_EQ(position, 5);
    EXPECT_EQ(first.evaluate(), 7.0);
    // The list is read again from the start, so the index has to be set back.
    position = 0;
    // With a minimum precedence of 1 the + binds too loosely to be taken, so only the leading 1 is
    // read and position stops on the operator.
    const Lepton::ParsedExpression tight(parser.parsePrecedence(tokens, position, {}, {}, 1));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(tight.evaluate(), 1.0);
}

TEST(LeptonParser, FunctionTableAndOperatorsGiveTheirOperations)
{
    using Op = Lepton::Operation;
    const Parser parser;
    // Each name has to give the operation with this id, and getName has to return the same name
    // again, which ties the table of the parser to the names of the operations.
    const std::pair<const char*, Op::Id> functions[] = {
        {"sqrt", Op::SQRT},     {"exp", Op::EXP},
        {"log", Op::LOG},       {"sin", Op::SIN},
        {"cos", Op::COS},       {"sec", Op::SEC},
        {"csc", Op::CSC},       {"tan", Op::TAN},
        {"cot", Op::COT},       {"asin", Op::ASIN},
        {"acos", Op::ACOS},     {"atan", Op::ATAN},
        {"sinh", Op::SINH},     {"cosh", Op::COSH},
        {"tanh", Op::TANH},     {"erf", Op::ERF},
        {"erfc", Op::ERFC},     {"step", Op::STEP},
        {"delta", Op::DELTA},   {"square", Op::SQUARE},
        {"cube", Op::CUBE},     {"recip", Op::RECIPROCAL},
        {"min", Op::MIN},       {"max", Op::MAX},
        {"abs", Op::ABS},       {"sin_r", Op::SIN_R},
        {"acot_r", Op::ACOT_R}, {"sin_o", Op::SIN_O},
        {"cot_o", Op::COT_O},   {"acot_o", Op::ACOT_O},
        {"sin_g", Op::SIN_G},   {"acot_g", Op::ACOT_G},
        {"log10", Op::LOG10},   {"ln", Op::LN},
        {"cbrt", Op::CBRT},
    };
    // Pins the numeric values at compile time: an id inserted in front of one of these would shift
    // it and break the build. The sines of the three angle variants lie eight apart.
    static_assert(Op::SIN_R == 39 && Op::SIN_O == 47 && Op::SIN_G == 55 && Op::CBRT == 65);
    for (const auto& [name, id] : functions) {
        // The parenthesis is added because the lookup expects the text of a function token, which
        // includes it. The result is a raw pointer that the caller owns.
        const std::unique_ptr<Op> operation(parser.functionOperation(std::string(name) + "(", {}));
        EXPECT_EQ(operation->getId(), id) << name;
        EXPECT_EQ(operation->getName(), name);
    }
    // These are the two-operand forms, so "-" gives the subtraction; a leading minus is not looked
    // up as a separate entry here.
    const std::pair<const char*, Op::Id> operators[] = {
        {"+", Op::ADD},   {"-", Op::SUBTRACT}, {"*", Op::MULTIPLY},    {"/", Op::DIVIDE},
        {"^", Op::POWER}, {"@", Op::ROOT},     {">", Op::PRIOR_POWER},
    };
    for (const auto& [text, id] : operators)
        EXPECT_EQ(std::unique_ptr<Op>(Parser::operatorOperation(text))->getId(), id) << text;
    // An unknown character, an empty text and a repeated operator all have to be refused; matching
    // only the first character would accept "++" and has nothing to read in "".
    for (const char* bad : {"%", "", "++"}) {
        // The unique_ptr frees an operation that is returned against expectation, before the
        // failure is recorded.
        try {
            (void)std::unique_ptr<Op>(Parser::operatorOperation(bad));
            ADD_FAILURE() << bad;
        } catch (const Lepton::Exception& e) {
            EXPECT_STREQ(e.what(), "Parse error: unknown operator");
        }
    }
}

TEST(LeptonParser, TextHelpers)
{
    // closeParentheses appends what is missing: sin(cos(1 has two open ones and gets two. A
    // surplus one, as in 2), is left alone. The multiplication sign goes between a number and a
    // function that follows it, and a blank between the two is dropped.
    const struct {
        std::string text;
        std::string closed;
        std::string implicit;
    } cases[] = {
        {"sin(cos(1", "sin(cos(1))", "sin(cos(1"},
        {"2)", "2)", "2)"},
        {"2sin(x)", "2sin(x)", "2*sin(x)"},
        {"2 sin(x)", "2 sin(x)", "2*sin(x)"},
        {"x sin(1)+3cos(2)", "x sin(1)+3cos(2)", "xsin(1)+3*cos(2)"},
    };
    const Parser parser;
    for (const auto& c : cases) {
        // Both helpers change their argument in place, so each gets its own copy of the text.
        std::string closed = c.text;
        Parser::closeParentheses(closed);
        EXPECT_EQ(closed, c.closed);
        std::string implicit = c.text;
        parser.insertImplicitMultiplication(implicit);
        EXPECT_EQ(implicit, c.implicit);
    }
    // All six usual whitespace characters are stripped at the ends, while the blank inside stays.
    // A text of blanks alone becomes empty.
    EXPECT_EQ(Parser::trim(" \t\r\n a b \v\f"), "a b");
    EXPECT_EQ(Parser::trim("   "), "");
    // The blanks vanish because tokenize leaves them out; joining adds nothing between the tokens.
    EXPECT_EQ(Parser::joinTokens(parser.tokenize(" 3 * sin( x ) ")), "3*sin(x)");
    EXPECT_TRUE(Lepton::isNumberChar('.'));
    EXPECT_TRUE(Lepton::isNumberChar('0') && Lepton::isNumberChar('9'));
    // The exponent letter and the sign are not number characters by themselves, so a scanner has
    // to treat an exponent separately. The slash is tested because it comes right before 0 in
    // ASCII and would reveal a range that starts one too low.
    EXPECT_FALSE(Lepton::isNumberChar('E') || Lepton::isNumberChar('-') || Lepton::isNumberChar('/'));
}

} // namespace
