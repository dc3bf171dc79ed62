#pragma once
// The state behind the standard and scientific calculator keypads: the
// typed text as one expression in the parser's syntax, one token appended
// per key, whole tokens removed on backspace, the evaluation with the chosen
// angle unit, the last result (ANS), the memory value (M) and the three
// texts the keypads show. No window and no file; nothing of it outlives the
// keypad that owns it.
//
// The stored text holds only digits, ".", the exponent letter "E", the
// operators + - * / ^ @ (root) > (tight power), parentheses, function names
// directly followed by "(", the variables $PI, $EUL, $ANS and $MEM, and the
// postfix powers ">(2)", ">(3)" and ">(-1)". Trigonometric names are stored
// without angle suffix; the suffix of the angle unit is added for parsing.

#include <cstdint>
#include <string>

class CalculatorModel
{
  public:
    enum AngleMode : int32_t {
        Degrees = 0,
        Radians = 1,
        Grads = 2,
    };

    // The central key operation. `startsOperand`: the key begins a new
    // operand (a shown result is then dropped, and on an empty text it is
    // accepted); `implicitMultiply`: a "*" is put before it after a number,
    // a variable or ")". A key is refused only when no further typing could
    // make the text an expression.
    void AppendToken(const std::string& token, bool startsOperand, bool implicitMultiply);
    // The name followed by "(", as a key that starts an operand.
    void AppendFunction(const std::string& name);
    // The exponent key: continues the number just typed, otherwise "1E".
    void AppendExponent();
    void Backspace();
    // Clears the text and the shown result; ANS, M and the angle unit stay.
    void Clear();
    void Evaluate();

    void MemoryStore();
    void MemoryRecall();
    void MemoryClear();

    void CycleAngleMode();
    AngleMode GetAngleMode() const { return angleMode; }
    std::wstring AngleModeText() const;

    bool IsEmpty() const { return expression.empty(); }
    bool HasResult() const { return !resultText.empty(); }
    bool IsMemorySet() const { return memorySet; }
    const std::string& Expression() const { return expression; }
    double Ans() const { return ans; }
    double Memory() const { return memory; }

    // The result (or error) when one is shown, otherwise the typed text.
    std::wstring MainText() const;
    // The evaluated text followed by "=" while a result is shown.
    std::wstring UpperText() const;
    // "M = " and the memory value while one is stored.
    std::wstring MemoryText() const;

    // `text` with the trigonometric names given the suffix of `mode`.
    static std::string AngleConverted(const std::string& text, AngleMode mode);
    // At most 10 significant digits, as the C format "%.10g".
    static std::string FormatResult(double value);
    // The internal text as the display shows it (pi, roots, powers...).
    static std::wstring DisplayForm(const std::string& text);

  private:
    AngleMode angleMode = Degrees;
    std::string expression;
    // The formatted result or the error text; empty while typing.
    std::wstring resultText;
    double ans = 0.0;
    double memory = 0.0;
    bool memorySet = false;
};
