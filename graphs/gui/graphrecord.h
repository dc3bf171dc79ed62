#pragma once
// Two graphs that show a state instead of a curve: the recorder's graph
// (the time recorded so far, and the record length when one is set, in
// large digits, with a hint while the recorder waits for its trigger) and
// the binary input's graph (its present state as a large "1" or "0").

#include "graphs/gui/graph.h"

class CGraphRecord : public CGraph
{
  public:
    CGraphRecord();

    void DrawFrame(int, int, int, int, int) override {}
    void Recompute() override { BuildStatusText(); }
    // The base header, then the record length as "hh:mm:ss" (empty when
    // none is set).
    void BuildHeader() override;
    void DrawCurves() override;
    // The elapsed time is drawn before the first record as well.
    bool HasData() override { return true; }
    bool HasAveragingProgress() override { return true; }

    // "elapsed / total", or the elapsed time alone without a length.
    CString TimeText() const;

    CString totalText;
};

class CGraphBinary : public CGraph
{
  public:
    CGraphBinary();

    bool HasProperties() override { return false; }
    void DrawFrame(int, int, int, int, int) override {}
    void Recompute() override;
    void DrawCurves() override;
    // "1" when the buffer's state byte is not 0, else "0".
    virtual void BuildValueText();
};
