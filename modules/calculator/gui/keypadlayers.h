#pragma once
// The standard and scientific keypad calculators: two display lines over a
// grid of keys that the layer draws and hit-tests itself. Every key runs one
// operation of the calculator model and refreshes the displays.

#include "modules/calculator/calculatormodel.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "ui/widgets/layerkey.h"
#include "ui/widgets/smart.h"

#include <functional>
#include <memory>
#include <vector>

class StdCalculatorLayer : public CalculatorLayer
{
  public:
    static constexpr UINT_PTR kRepeatTimer = 123;

    StdCalculatorLayer();
    ~StdCalculatorLayer() override;

    void SetupKeys() override;
    void OnEscape() override;

    const CalculatorModel& Model() const { return model; }
    const std::vector<std::unique_ptr<LayerKey>>& Keys() const { return keys; }
    // The key with this label; null when there is none.
    const LayerKey* FindKey(const CString& label) const;
    smart::Display& UpperDisplay() { return upperDisplay; }
    smart::Display& MainDisplay() { return mainDisplay; }
    smart::Display& MemoryDisplay() { return memoryDisplay; }

  protected:
    // Creates the keys; returns the height of the display band in percent.
    virtual void CreateKeys(float& displayBand);
    LayerKey* AddKey(PercentGrid& grid, const CString& label, int32_t flags, std::function<void()> action,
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
    LayerKey* msKey = nullptr;
    LayerKey* mrKey = nullptr;
    LayerKey* mcKey = nullptr;
    std::vector<std::unique_ptr<LayerKey>> keys;
    std::vector<std::unique_ptr<KeyAction>> actions;
    CalculatorModel model;

  private:
    void RedrawKey(int index);
    void SetKeyEnabled(LayerKey* key, bool enabled);
    // The hardware-key actions of the soft-key panel.
    Ftion* ActionOf(const CString& label) const;
};

class ScienCalculatorLayer : public StdCalculatorLayer
{
  public:
    const LayerKey* AngleKey() const { return angleKey; }

  protected:
    void CreateKeys(float& displayBand) override;

    LayerKey* angleKey = nullptr;
};
