#pragma once
// A signal node: one vertex of the signal network, a named quantity whose
// values come in packets (one vector of doubles per integer index). A source
// node's values are written by its owner; a transform's output node is
// computed from the transform's inputs when a reader asks (Update, then
// FindValues). Name, values, unit and abscissa can each be taken from
// another node through a source link; readers see what lies at the end of
// the links. Changes are pushed to the dependents as invalidations.
//
// Nodes and transforms are members of the object that builds the network and
// die with it; links, owner and dependents are plain pointers. No lock here:
// every read can write (compute, create packets, fill caches), so all access
// happens under the owning buffer's lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/buffer/signalunit.h"

namespace k7700
{

class Signal;

// The base of every transform: whether its configuration is set up and
// which indices have up-to-date outputs. The nodes read and write both
// during invalidation and WriteValues.
class SignalTransform
{
  public:
    SignalTransform() = default;
    SignalTransform(const SignalTransform&) = delete;
    SignalTransform& operator=(const SignalTransform&) = delete;
    virtual ~SignalTransform() = default;

    virtual void Prepare() = 0;
    virtual void Compute(int32_t index) = 0;

    bool prepared = false;
    std::map<int32_t, bool> computed;
    // The nodes this transform computes, in the order they were made. The
    // two flags above are the state of all of them at once, so a change that
    // clears them is passed on by every one (amplitude and phase alike).
    std::vector<Signal*> outputs;
};

class Signal
{
  public:
    // A source node: one packet (index 0) with the given characteristics.
    Signal(std::wstring name, SignalCharacteristicsPtr characteristics, SignalTransform* owner = nullptr);
    // The output of a one-input transform: every link points to the input.
    Signal(Signal* input, SignalTransform* owner);
    // The output of a two-input transform: linked to input 1, a dependent of
    // both inputs.
    Signal(Signal* input1, Signal* input2, SignalTransform* owner);
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // ----------------------------------------------------------- reading
    const Signal* GetNameSource() const;
    const std::wstring& GetName() const { return GetNameSource()->name_; }
    const SignalUnitPtr& GetUnit() const;
    const SignalAbscissaPtr& GetAbscissa() const;
    // Creates the packet on the effective data node when it is missing.
    SignalCharacteristicsPtr GetCharacteristics(int32_t index);
    // Creates and computes nothing; the empty values of EmptyPacket when the
    // effective data node has no such packet.
    const std::vector<double>& FindValues(int32_t index) const;
    // The first value, or null when there is none.
    const double* GetData(int32_t index) const;
    Signal& Prepare();
    Signal& Update(int32_t index);

    // ----------------------------------------------------------- writing
    SignalPacket& GetPacket(int32_t index);
    std::vector<double>& GetOutputValues(int32_t index);
    std::vector<double>& WriteValues(int32_t index);
    double* ResizeValues(size_t count, int32_t index);
    void ClearValues(size_t count, int32_t index);
    void MarkWritten(int32_t index);

    // -------------------------------------------------- what it shows
    void SetName(const std::wstring& name);
    void SetUnit(SignalUnitPtr unit);
    void SetAbscissa(SignalAbscissaPtr abscissa);
    void SetOwnData(SignalCharacteristicsPtr characteristics);
    void LinkTo(Signal* node);
    void SetDataSource(Signal* node);
    void SetUnitSource(Signal* node);
    void SetAbscissaSource(Signal* node);

    // ------------------------------------------------------ invalidation
    void Invalidate();
    void InvalidateValues();
    void InvalidateIndex(int32_t index);
    void ResetPeaks();

    // Invalidations of this node reach `node` too.
    void AddDependent(Signal* node) { dependents_.push_back(node); }
    // Whether the node shows another node's values.
    bool HasDataLink() const { return dataSource_ && dataSource_ != this; }
    SignalTransform* Owner() const { return owner_; }
    size_t PacketCount() const { return packets_.size(); }

  private:
    const Signal* DataNode() const;
    Signal* DataNode();
    void MarkOwnerComputed(int32_t index);
    // Calls `pass` on every output of the owner (on this node alone when it
    // has none): each passes a change on to its dependents and its packets.
    template <typename Pass> void ForEachOutput(Pass pass);
    void PassInvalidate();
    void PassInvalidateValues();
    void PassInvalidateIndex(int32_t index);

    std::wstring name_;
    SignalUnitPtr unit_;
    SignalAbscissaPtr abscissa_;
    std::map<int32_t, SignalPacketPtr> packets_;
    Signal* nameSource_ = nullptr;
    Signal* dataSource_ = nullptr;
    Signal* unitSource_ = nullptr;
    Signal* abscissaSource_ = nullptr;
    SignalTransform* owner_ = nullptr;
    std::vector<Signal*> dependents_;
};

} // namespace k7700
