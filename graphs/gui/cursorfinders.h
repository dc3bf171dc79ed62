#pragma once
// Cursor finders: every curve-drawing routine leaves one in its window,
// remembering the data it drew, so that a tap on the plot becomes the line
// (and for slices the slice) nearest to the pointer. The data belong to the
// graph's buffer and must outlive the finder.
//
// Distances are squared pixel distances; a candidate wins only when
// strictly nearer, so among equals the first in scanning order wins.
// Missing values are never found.

#include <cstddef>
#include <vector>

#include "platform/gui/wintypes.h"

class Axe;
class SignalWindow2D;
class SignalWindow3D;
class SignalWindowFlat;

class Pt2Cursor
{
  public:
    virtual ~Pt2Cursor() = default;
    virtual bool FindCursor(const POINT& pt, int& index) const = 0;
    virtual const double* GetDepthValues() const { return nullptr; }
};

class Pt2Cursor2
{
  public:
    virtual ~Pt2Cursor2() = default;
    // depth is set to -1 first, then to the depth of the slice found.
    virtual bool FindCursorInSlice(const POINT& pt, int& index, double& depth) const = 0;
};

// Values over an index abscissa.
class Pt2Cursor1D : public Pt2Cursor
{
  public:
    Pt2Cursor1D(const SignalWindow2D* window, const double* values, int first, int last)
        : window_(window), values_(values), first_(first), last_(last)
    {
    }
    bool FindCursor(const POINT& pt, int& index) const override;

  private:
    const SignalWindow2D* window_;
    const double* values_;
    int first_;
    int last_;
};

// Free (x, y) pairs.
class Pt2Cursor2D : public Pt2Cursor
{
  public:
    Pt2Cursor2D(const SignalWindow2D* window, const double* xs, const double* ys, int first, int last)
        : window_(window), xs_(xs), ys_(ys), first_(first), last_(last)
    {
    }
    bool FindCursor(const POINT& pt, int& index) const override;
    // The points the curve drew: indices first..last, and of them those
    // whose x and y are both present.
    int First() const { return first_; }
    int Last() const { return last_; }
    bool Drew(int index) const;

  private:
    const SignalWindow2D* window_;
    const double* xs_;
    const double* ys_;
    int first_;
    int last_;
};

// Points through the depth of a waterfall (3D trends): point i in the plane
// of depth zs[i]. The window's shifts are reset after the search.
class Pt2Cursor3D : public Pt2Cursor
{
  public:
    Pt2Cursor3D(SignalWindow3D* window, const double* xs, const double* ys, const double* zs, int first,
                int last)
        : window_(window), xs_(xs), ys_(ys), zs_(zs), first_(first), last_(last)
    {
    }
    bool FindCursor(const POINT& pt, int& index) const override;
    const double* GetDepthValues() const override { return zs_; }

  private:
    SignalWindow3D* window_; // the finder shifts its axes while it searches
    const double* xs_;
    const double* ys_;
    const double* zs_;
    int first_;
    int last_;
};

// Bars spanning [i, i + 1) on the abscissa: the bar under the pointer.
class Pt2CursorOctBars : public Pt2Cursor
{
  public:
    explicit Pt2CursorOctBars(const Axe* abscissa) : abscissa_(abscissa) {}
    bool FindCursor(const POINT& pt, int& index) const override;

  private:
    const Axe* abscissa_;
};

// The abscissa value under the pointer, rounded.
class Pt2CursorProporcional : public Pt2Cursor
{
  public:
    explicit Pt2CursorProporcional(const Axe* abscissa) : abscissa_(abscissa) {}
    bool FindCursor(const POINT& pt, int& index) const override;

  private:
    const Axe* abscissa_;
};

// The spectrogram: line i of slice k at (i, depths[k]). The depth reported
// for a hit slice is its record time in seconds, times[k], where the slices
// are laid out by another depth (speed, record number); without times it
// is depths[k].
class Pt2Cursor2Flat : public Pt2Cursor2
{
  public:
    Pt2Cursor2Flat(const SignalWindowFlat* window, const std::vector<double>* depths, int first, int last,
                   const std::vector<double>* times = nullptr)
        : window_(window), depths_(depths), times_(times), first_(first), last_(last)
    {
    }
    bool FindCursorInSlice(const POINT& pt, int& index, double& depth) const override;

  private:
    const SignalWindowFlat* window_;
    const std::vector<double>* depths_;
    const std::vector<double>* times_;
    int first_;
    int last_;
};

// The record time in seconds of slice k: times[k] when given and long
// enough, else its depth.
double SliceSeconds(const std::vector<double>* times, std::size_t k, double depth);

// The waterfall: the slices' values at their depths, and an extra (front)
// series that sets the index only. A hit slice reports its record time in
// seconds as the flat finder does.
class Pt2Cursor2Cascade : public Pt2Cursor2
{
  public:
    Pt2Cursor2Cascade(SignalWindow3D* window, const std::vector<const double*>* slices,
                      const std::vector<double>* depths, const double* extraValues, double extraDepth,
                      int first, int last, const std::vector<double>* times = nullptr)
        : window_(window), slices_(slices), depths_(depths), times_(times), extraValues_(extraValues),
          extraDepth_(extraDepth), first_(first), last_(last)
    {
    }
    bool FindCursorInSlice(const POINT& pt, int& index, double& depth) const override;

  private:
    SignalWindow3D* window_; // the finder shifts its axes while it searches
    const std::vector<const double*>* slices_;
    const std::vector<double>* depths_;
    const std::vector<double>* times_;
    const double* extraValues_;
    double extraDepth_;
    int first_;
    int last_;
};
