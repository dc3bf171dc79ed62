/*
 * Keeps a calculator's typed text as a parser expression and turns it into a result. Key presses
 * go through AppendToken, which tries the longer text in the parser before storing it; Evaluate
 * parses the same text with angle suffixes and sets ans and resultText. A non-empty resultText
 * marks the state "result or error shown": it decides whether the next key continues or starts
 * anew, blocks Backspace and selects what the display texts return.
 */
#include "modules/calculator/calculatormodel.h"

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/parser.h"
#include "text/langtexts.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kEuler = 2.718281828459045;

// Every occurrence of `from`, left to right, replaced by `to`.
template <typename Text> void replaceAll(Text& text, const Text& from, const Text& to)
{
    // The search resumes behind the inserted text. Replacing "sin" by "sin_o" would otherwise find
    // its own output again and not end.
    for (size_t pos = text.find(from); pos != Text::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

std::wstring widen(const std::string& text)
{
    // The texts here are ASCII: widened byte by byte.
    return std::wstring(text.begin(), text.end());
}

} // namespace

void CalculatorModel::AppendToken(const std::string& token, bool startsOperand, bool implicitMultiply)
{
    // After an error the same path applies: ans still holds the last good value, and an operator
    // goes on from that. The value enters the text as formatted, so 1/3 continues as 0.3333333333.
    if (!resultText.empty()) {
        // An operator continues the calculation from the shown result.
        expression = startsOperand ? std::string() : FormatResult(ans);
        resultText.clear();
    }
    // On an empty text an operator has no left side; "-" is let through as a sign.
    if (expression.empty() && !startsOperand && token != "-")
        return;
    // Typing "2" and then the key for pi gives "2*$PI", since the parser's text needs the
    // multiplication written out.
    if (implicitMultiply) {
        const std::vector<Lepton::Token> tokens = Lepton::Parser().tokenize(expression);
        if (!tokens.empty()) {
            const Lepton::Token::Type last = tokens.back().getType();
            if (last == Lepton::Token::Number || last == Lepton::Token::Variable ||
                last == Lepton::Token::RightParen)
                expression += "*"; // stays even when the token is refused
        }
    }
    // The token is tried on a copy, so a refused key leaves the typed text without it.
    const std::string candidate = expression + token;
    try {
        (void)Lepton::Parser().parse(AngleConverted(candidate, angleMode));
    } catch (const Lepton::ExceptionCritical&) {
        return;
    } catch (const std::exception&) {
        // Incomplete or not yet valid text: the user may still complete it.
    }
    expression = candidate;
}

void CalculatorModel::AppendFunction(const std::string& name)
{
    AppendToken(name + "(", true, true);
}

void CalculatorModel::AppendExponent()
{
    // "12" becomes "12E". After ")" the other branch gives ")*1E", and while a result is shown it
    // drops that result and starts with "1E".
    if (resultText.empty() && !expression.empty() && Lepton::isNumberChar(expression.back()))
        AppendToken("E", true, false);
    else
        AppendToken("1E", true, true);
}

void CalculatorModel::Backspace()
{
    if (!resultText.empty())
        return;
    std::vector<Lepton::Token> tokens = Lepton::Parser().tokenize(expression);
    if (tokens.empty()) {
        expression.clear();
    } else if (tokens.back().getType() == Lepton::Token::Number) {
        // A number loses one character at a time.
        expression.pop_back();
    } else {
        // Other tokens, such as the variable $ANS, go in one step, and the text is written anew
        // from those that remain.
        tokens.pop_back();
        expression = Lepton::Parser::joinTokens(tokens);
    }
}

void CalculatorModel::Clear()
{
    expression.clear();
    resultText.clear();
}

void CalculatorModel::Evaluate()
{
    if (expression.empty())
        return;
    // This works on the stored text itself, so UpperText shows the expression as it was closed
    // here.
    Lepton::Parser::closeParentheses(expression);
    const Lepton::VariableMap variables = {
        {"$PI", kPi},
        {"$EUL", kEuler},
        {"$ANS", ans},
        {"$MEM", memory},
    };
    try {
        const double value =
            Lepton::Parser().parse(AngleConverted(expression, angleMode)).evaluate(variables);
        // A division by zero or a root of a negative number gives no number:
        // an error, not a value to go on calculating with.
        if (!std::isfinite(value)) {
            // ans is not touched on an error, so $ANS keeps the last finite result.
            resultText = lang::Messages::Error();
            return;
        }
        // ans keeps the full precision; the rounding to 10 digits affects the shown text.
        ans = value;
        resultText = widen(FormatResult(ans));
    } catch (const std::exception&) {
        resultText = lang::Messages::Error();
    }
}

void CalculatorModel::MemoryStore()
{
    if (resultText.empty())
        return;
    // Takes the unrounded ans, not the digits on the display.
    memory = ans;
    memorySet = true;
}

void CalculatorModel::MemoryRecall()
{
    if (memorySet)
        AppendToken("$MEM", true, true);
}

void CalculatorModel::MemoryClear()
{
    memorySet = false;
    memory = 0.0;
}

void CalculatorModel::CycleAngleMode()
{
    // Degrees, Radians, Grads and back to Degrees: (2 + 1) % 3 = 0. A result already shown is not
    // calculated again.
    angleMode = static_cast<AngleMode>((angleMode + 1) % 3);
}

std::wstring CalculatorModel::AngleModeText() const
{
    switch (angleMode) {
    case Radians:
        return L"RAD";
    case Grads:
        return L"GRAD";
    default:
        return L"DEG";
    }
}

std::wstring CalculatorModel::MainText() const
{
    return resultText.empty() ? DisplayForm(expression) : resultText;
}

std::wstring CalculatorModel::UpperText() const
{
    return resultText.empty() ? std::wstring() : DisplayForm(expression) + L"=";
}

std::wstring CalculatorModel::MemoryText() const
{
    return memorySet ? L"M = " + widen(FormatResult(memory)) : std::wstring();
}

std::string CalculatorModel::AngleConverted(const std::string& text, AngleMode mode)
{
    const std::string suffix = mode == Radians ? "_r" : mode == Grads ? "_g" : "_o";
    // The stored text stays free of suffixes, so a later change of the angle unit applies to the
    // whole expression. In degrees "asin(1)" becomes "asin_o(1)".
    std::string converted = text;
    // The arc functions contain these names and are converted with them.
    for (const std::string name : {"sin", "cos", "tan", "cot"})
        replaceAll(converted, name, name + suffix);
    return converted;
}

std::string CalculatorModel::FormatResult(double value)
{
    return Lepton::formatNumber(value, 10);
}

std::wstring CalculatorModel::DisplayForm(const std::string& text)
{
    // The pairs run in this order, each over the output of the ones before, so a replacement must
    // not contain what a later pair looks for. The powers match with their parentheses: "5>(2)"
    // shows as 5 with a superscript 2, while ">(25)" is left alone.
    static const std::pair<std::wstring, std::wstring> kShown[] = {
        {L"$EUL", L"e"},
        {L"$PI", L"\u03C0"},
        {L"$ANS", L"ANS"},
        {L"$MEM", L"M"},
        {L"sqrt", L"\u221A"},
        {L"cbrt", L"\u00B3\u221A"},
        {L"@", L"\u02E3\u221A"},
        {L">(-1)", L"\u207B\u00B9"},
        {L">(2)", L"\u00B2"},
        {L">(3)", L"\u00B3"},
        {L"asin", L"sin\u207B\u00B9"},
        {L"acos", L"cos\u207B\u00B9"},
        {L"atan", L"tan\u207B\u00B9"},
        {L"acot", L"cot\u207B\u00B9"},
        {L"log10", L"log"},
    };
    std::wstring shown = widen(text);
    for (const auto& [from, to] : kShown)
        replaceAll(shown, from, to);
    return shown;
}
