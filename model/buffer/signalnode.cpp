/*
 * Implements the nodes of a pull-and-push network: readers pull values with Update, which prepares
 * and computes the owning transform, and changes are pushed to dependents as invalidations. A read
 * follows source links to the node that really holds the data, unit or abscissa. The prepared and
 * computed flags live in the owner and are shared by its outputs, so they both save work on reads
 * and stop invalidations that have already passed. Call Update before FindValues, which returns
 * whatever is stored, even if outdated.
 */
#include "model/buffer/signalnode.h"

#include <utility>

namespace k7700
{

namespace
{

// Follows a link of one kind while it is set and does not point back at
// the node itself.
template <typename Node, typename Link> Node* follow(Node* node, Link link)
{
    // A null link or a link to itself ends the walk. Links must not form a ring of two or more
    // nodes, or the loop would not end.
    while (node->*link && node->*link != node)
        node = node->*link;
    return node;
}

} // namespace

Signal::Signal(std::wstring name, SignalCharacteristicsPtr characteristics, SignalTransform* owner)
    : name_(std::move(name)), unit_(NoSignalUnit()), abscissa_(DefaultAbscissa()), owner_(owner)
{
    packets_[0] = std::make_shared<SignalPacket>(0, std::move(characteristics));
    if (owner_)
        owner_->outputs.push_back(this);
}

// The node starts without packets or a unit of its own and shows the input in everything until a
// setter or the owner cuts a link. The input must not be null and keeps this node's address.
Signal::Signal(Signal* input, SignalTransform* owner)
    : nameSource_(input), dataSource_(input), unitSource_(input), abscissaSource_(input), owner_(owner)
{
    input->AddDependent(this);
    if (owner_)
        owner_->outputs.push_back(this);
}

Signal::Signal(Signal* input1, Signal* input2, SignalTransform* owner) : Signal(input1, owner)
{
    input2->AddDependent(this);
}

// ------------------------------------------------------------------ reading

const Signal* Signal::GetNameSource() const
{
    return follow(this, &Signal::nameSource_);
}

const SignalUnitPtr& Signal::GetUnit() const
{
    const Signal* n = follow(this, &Signal::unitSource_);
    return n->unit_ ? n->unit_ : NoSignalUnit();
}

const SignalAbscissaPtr& Signal::GetAbscissa() const
{
    const Signal* n = follow(this, &Signal::abscissaSource_);
    return n->abscissa_ ? n->abscissa_ : DefaultAbscissa();
}

const Signal* Signal::DataNode() const
{
    return follow(this, &Signal::dataSource_);
}

Signal* Signal::DataNode()
{
    return follow(this, &Signal::dataSource_);
}

// Unlike FindValues this can add an empty packet, and it does so on the node at the end of the
// data links, not on this one.
SignalCharacteristicsPtr Signal::GetCharacteristics(int32_t index)
{
    return DataNode()->GetPacket(index).characteristics;
}

const std::vector<double>& Signal::FindValues(int32_t index) const
{
    const Signal* n = DataNode();
    auto it = n->packets_.find(index);
    return it == n->packets_.end() ? EmptyPacket().values : it->second->values;
}

const double* Signal::GetData(int32_t index) const
{
    const std::vector<double>& v = FindValues(index);
    return v.empty() ? nullptr : v.data();
}

Signal& Signal::Prepare()
{
    if (owner_)
        owner_->Prepare();
    return *this;
}

// Prepare must come first, because it decides whether the output links to its input or holds own
// values, and Compute relies on that. A node without an owner has nothing to compute.
Signal& Signal::Update(int32_t index)
{
    if (owner_) {
        owner_->Prepare();
        owner_->Compute(index);
    }
    return *this;
}

// ------------------------------------------------------------------ writing

SignalPacket& Signal::GetPacket(int32_t index)
{
    auto it = packets_.find(index);
    if (it != packets_.end())
        return *it->second;
    SignalCharacteristicsPtr c = DefaultCharacteristics();
    if (index != 0) {
        auto first = packets_.find(0);
        if (first != packets_.end() && first->second->characteristics)
            c = first->second->characteristics->Clone();
    }
    auto packet = std::make_shared<SignalPacket>(index, std::move(c));
    SignalPacket& p = *packet;
    packets_.emplace(index, std::move(packet));
    return p;
}

// For use inside Compute: it cuts the data link but invalidates nothing, since dependents were
// told when the computed flag was cleared.
std::vector<double>& Signal::GetOutputValues(int32_t index)
{
    dataSource_ = nullptr;
    return GetPacket(index).values;
}

// Values written from outside count as computed, so the owner's Prepare cannot link over them and
// Compute cannot overwrite them. The flag covers all outputs of the owner, so a writer of one has
// to supply the others too.
void Signal::MarkOwnerComputed(int32_t index)
{
    if (!owner_)
        return;
    owner_->prepared = true;
    owner_->computed[index] = true;
}

std::vector<double>& Signal::WriteValues(int32_t index)
{
    // Invalidation comes before marking: it stops at an index not marked computed, and run
    // afterwards it would erase the new mark.
    InvalidateIndex(index);
    MarkOwnerComputed(index);
    dataSource_ = nullptr;
    return GetPacket(index).values;
}

double* Signal::ResizeValues(size_t count, int32_t index)
{
    std::vector<double>& v = WriteValues(index);
    v.resize(count);
    return v.data();
}

void Signal::ClearValues(size_t count, int32_t index)
{
    WriteValues(index).assign(count, 0.0);
}

void Signal::MarkWritten(int32_t index)
{
    MarkOwnerComputed(index);
}

// ----------------------------------------------------------- what it shows

void Signal::SetName(const std::wstring& name)
{
    nameSource_ = nullptr;
    name_ = name;
}

void Signal::SetUnit(SignalUnitPtr unit)
{
    if (!unit)
        unit = NoSignalUnit();
    // A linked node goes on even when the units are equal, because the link still has to be cut.
    if (!unitSource_ && unit_ && unit->Equals(*unit_))
        return;
    unitSource_ = nullptr;
    unit_ = std::move(unit);
    Invalidate();
    // Invalidation drops only the current maxima; peaks outlive it and must be reset separately,
    // as they were taken in the old unit.
    ResetPeaks();
}

void Signal::SetAbscissa(SignalAbscissaPtr abscissa)
{
    if (!abscissa)
        abscissa = DefaultAbscissa();
    if (!abscissaSource_ && abscissa_ && abscissa_->first == abscissa->first &&
        abscissa_->step == abscissa->step)
        return;
    abscissaSource_ = nullptr;
    abscissa_ = std::move(abscissa);
    Invalidate();
}

void Signal::SetOwnData(SignalCharacteristicsPtr characteristics)
{
    if (!HasDataLink())
        return;
    // The default is cloned from the source, so this has to happen while the link is still in
    // place.
    if (!characteristics)
        characteristics = dataSource_->GetCharacteristics(0)->Clone();
    for (auto& [index, packet] : packets_)
        packet->SetCharacteristics(index == 0 ? characteristics : characteristics->Clone());
    if (!packets_.count(0))
        packets_[0] = std::make_shared<SignalPacket>(0, characteristics);
    dataSource_ = nullptr;
    InvalidateValues();
}

// Changes only what is shown. None of the source setters registers a dependent, so a node not
// passed to the constructor also needs AddDependent for its changes to arrive here.
void Signal::LinkTo(Signal* node)
{
    nameSource_ = node;
    SetDataSource(node);
    SetUnitSource(node);
    SetAbscissaSource(node);
}

void Signal::SetDataSource(Signal* node)
{
    if (dataSource_ == node)
        return;
    dataSource_ = node;
    InvalidateValues();
}

void Signal::SetUnitSource(Signal* node)
{
    if (unitSource_ == node)
        return;
    unitSource_ = node;
    Invalidate();
    ResetPeaks();
}

void Signal::SetAbscissaSource(Signal* node)
{
    if (abscissaSource_ == node)
        return;
    abscissaSource_ = node;
    Invalidate();
}

// ------------------------------------------------------------- invalidation

template <typename Pass> void Signal::ForEachOutput(Pass pass)
{
    if (!owner_) {
        pass(*this);
        return;
    }
    for (Signal* out : owner_->outputs)
        pass(*out);
}

void Signal::Invalidate()
{
    if (owner_) {
        if (!owner_->prepared)
            return; // everything downstream is already invalid
        // Cleared before passing on, so a second arrival by another path, such as through both
        // outputs of one transform, ends at the check above.
        owner_->prepared = false;
        owner_->computed.clear();
    }
    ForEachOutput([](Signal& out) { out.PassInvalidate(); });
}

void Signal::PassInvalidate()
{
    for (Signal* d : dependents_)
        d->Invalidate();
    for (auto& [index, packet] : packets_)
        packet->characteristics->InvalidateMax();
}

void Signal::InvalidateValues()
{
    if (owner_) {
        bool any = false;
        // Entries can exist with the value false, as Compute creates them on lookup, so a map that
        // is not empty proves nothing.
        for (const auto& [index, done] : owner_->computed)
            any = any || done;
        if (!any)
            return;
        owner_->computed.clear();
    }
    ForEachOutput([](Signal& out) { out.PassInvalidateValues(); });
}

void Signal::PassInvalidateValues()
{
    for (Signal* d : dependents_)
        d->InvalidateValues();
    for (auto& [index, packet] : packets_)
        packet->characteristics->InvalidateMax();
}

void Signal::InvalidateIndex(int32_t index)
{
    if (owner_) {
        auto it = owner_->computed.find(index);
        if (it == owner_->computed.end() || !it->second)
            return;
        it->second = false;
    }
    ForEachOutput([index](Signal& out) { out.PassInvalidateIndex(index); });
}

void Signal::PassInvalidateIndex(int32_t index)
{
    for (Signal* d : dependents_)
        d->InvalidateIndex(index);
    auto it = packets_.find(index);
    if (it != packets_.end())
        it->second->characteristics->InvalidateMax();
}

// No flag guards this walk, so it reaches dependents even when they are already invalid.
void Signal::ResetPeaks()
{
    for (auto& [index, packet] : packets_)
        packet->characteristics->ResetPeak();
    for (Signal* d : dependents_)
        d->ResetPeaks();
}

} // namespace k7700
