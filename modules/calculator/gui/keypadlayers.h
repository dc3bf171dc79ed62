#pragma once
// The standard and scientific keypad calculators: two display lines over a
// grid of keys that the layer draws and hit-tests itself. Every key runs one
// operation of the calculator model and refreshes the displays.

#include "modules/calculator/calculatormodel.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "ui/widgets/smart.h"

#include <functional>
#include <memory>
#include <vector>

// One drawn key: label, look, action and place.
struct CalcKey {
    // Look bits: large font, no frame, filled.
    enum : uint32_t { LargeFont = 1, NoFrame = 2, Filled = 4 };

    CString label;
    uint32_t style = 0;
    Ftion* action = nullptr;
    PercentRect percent;
    RECT rect{};
    bool enabled = true;
    CFont* font = nullptr;

    bool Contains(CPoint p) const
    {
        return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
    }
    void Paint(CDC* dc, bool pressed) const;
};

class StdCalculatorLayer : public CalculatorLayer
{
  public:
    static constexpr UINT_PTR kRepeatTimer = 123;

    StdCalculatorLayer();
    ~StdCalculatorLayer() override;

    void SetupKeys() override;
    void OnEscape() override;

    const CalculatorModel& Model() const { return model; }
    const std::vector<std::unique_ptr<CalcKey>>& Keys() const { return keys; }
    // The key with this label; null when there is none.
    const CalcKey* FindKey(const CString& label) const;
    smart::Display& UpperDisplay() { return upperDisplay; }
    smart::Display& MainDisplay() { return mainDisplay; }
    smart::Display& MemoryDisplay() { return memoryDisplay; }

  protected:
    // Creates the keys; returns the height of the display band in percent.
    virtual void CreateKeys(float& displayBand);
    CalcKey* AddKey(PercentGrid& grid, const CString& label, uint32_t style, std::function<void()> action,
                    bool repeat = false);
    void Refresh();
    void RefreshMemory();
    // The model key of a token (digits, operators, parentheses...).
    void Token(const std::string& token, bool startsOperand, bool implicitMultiply);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override { OnLButtonDown(flags, point); }
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

    int32_t pressedKey = -1;
    int32_t leftKey = -1;
    smart::Display upperDisplay, mainDisplay, memoryDisplay;
    CalcKey* msKey = nullptr;
    CalcKey* mrKey = nullptr;
    CalcKey* mcKey = nullptr;
    std::vector<std::unique_ptr<CalcKey>> keys;
    std::vector<std::unique_ptr<KeyAction>> actions;
    CalculatorModel model;

  private:
    void RedrawKey(int index);
    void SetKeyEnabled(CalcKey* key, bool enabled);
    // The hardware-key actions of the soft-key panel.
    Ftion* ActionOf(const CString& label) const;
};

class ScienCalculatorLayer : public StdCalculatorLayer
{
  public:
    const CalcKey* AngleKey() const { return angleKey; }

  protected:
    void CreateKeys(float& displayBand) override;

    CalcKey* angleKey = nullptr;
};
