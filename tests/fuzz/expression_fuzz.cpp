// Expression text made of arbitrary bytes, as the calculator hands it to the
// parser: tokenized, closed, parsed and evaluated. Every failure must be one
// of the parser's own errors; the tokens must cover the text but its white
// space; the stack program must give the tree's value; small trees also go
// through simplification, the workspace program and differentiation.

#include "modules/calculator/calculatormodel.h"
#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/parser.h"
#include "modules/calculator/lepton/stackprogram.h"
#include "modules/calculator/lepton/workspaceprogram.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

size_t NodeCount(const Lepton::ExpressionNode& node)
{
    size_t count = 1;
    for (const Lepton::ExpressionNode& child : node.getChildren())
        count += NodeCount(child);
    return count;
}

bool SameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void Transform(const Lepton::ParsedExpression& parsed, const Lepton::VariableMap& variables)
{
    try {
        const Lepton::ParsedExpression optimized = parsed.optimize(variables);
        (void)optimized.evaluate(variables);
    } catch (const Lepton::Exception&) {
    }
    try {
        Lepton::WorkspaceProgram workspace = parsed.createWorkspaceProgram();
        for (const std::string& name : workspace.getVariables())
            workspace.getVariableReference(name) = 0.5;
        (void)workspace.evaluate();
    } catch (const Lepton::Exception&) {
    }
    try {
        (void)parsed.differentiate("x").evaluate(variables);
    } catch (const Lepton::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    const Lepton::Parser parser;

    std::string withoutSpace;
    for (const char c : text)
        if (std::strchr(" \t\n\v\f\r", c) == nullptr || c == '\0')
            withoutSpace += c;
    const std::vector<Lepton::Token> tokens = parser.tokenize(text);
    for (const Lepton::Token& token : tokens)
        KR7_FUZZ_CHECK(!token.getText().empty() && token.getType() != Lepton::Token::Whitespace);
    KR7_FUZZ_CHECK(Lepton::Parser::joinTokens(tokens) == withoutSpace);

    std::string closed = text;
    Lepton::Parser::closeParentheses(closed);
    for (const std::string& candidate : {text, closed}) {
        try {
            const Lepton::ParsedExpression parsed = parser.parse(candidate);
            const Lepton::VariableMap variables = {{"x", 0.75}, {"y", -2.0}, {"$PI", 3.141592653589793}};
            double value = 0.0;
            bool evaluated = false;
            try {
                value = parsed.evaluate(variables);
                evaluated = true;
            } catch (const Lepton::Exception&) {
            }
            const Lepton::StackProgram program = parsed.createStackProgram();
            if (evaluated)
                KR7_FUZZ_CHECK(SameValue(program.evaluate(variables), value));
            if (NodeCount(parsed.getRootNode()) <= 500)
                Transform(parsed, variables);
        } catch (const Lepton::Exception&) {
        }
    }

    // The calculator takes the text as one key and evaluates it.
    CalculatorModel model;
    model.AppendToken(text.substr(0, 4096), true, false);
    model.Evaluate();
    KR7_FUZZ_CHECK(model.HasResult() || model.IsEmpty());
    model.Backspace();
    return 0;
}
