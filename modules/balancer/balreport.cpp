/*
 * Fills an RTF template with the data of a balancing project and writes the result as a report
 * into a given folder. Create picks and reads the template, then feeds it byte by byte to a
 * scanner that calls back for the keywords it meets: Replace answers with text, Picture with a
 * ready RTF drawing. Both work on the project pointer and the last complete run, which SetProject
 * stores, so it has to run before either of them. The painter for the drawings is set separately,
 * before Create. The document is built whole in memory, and the output file is opened only after
 * that.
 */
#include "modules/balancer/balreport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/filetimes.h"
#include "core/base/paramenumtypes.h"
#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "files/utilserror.h"
#include "model/project/balancervectorset.h"
#include "modules/balancer/projectbalancer.h"
#include "modules/balancer/rtftemplate.h"
#include "platform/sys/codepage.h"
#include "platform/sys/metafile.h"
#include "platform/sys/wholefile.h"
#include "text/balancingtexts.h"
#include "text/counttexts.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "text/unittexts.h"
#include "text/valuetexts.h"

namespace k7700
{

namespace
{

std::u16string to_utf16(const std::wstring& text)
{
    // The text arrives as little-endian byte pairs, so the units are put together by hand,
    // independent of the width of wchar_t and of the host's byte order. The bytes D2 21 give 0xD2
    // | 0x21 << 8 = 0x21D2. The casts to unsigned char keep a byte of 0x80 or more from being
    // sign-extended over the other half.
    const std::string bytes = sys::wide_to_utf16le(text);
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

// The value converted between units; no value when it does not convert.
double convert(double value, const Unit& from, const Unit& to)
{
    // Starts without a value, so a conversion that leaves the result untouched is seen as "no
    // value" by the formatters rather than as zero.
    double result = undef_value();
    convert_value_opt(value, result, &from, &to, nullptr, nullptr);
    return result;
}

std::wstring number(double value)
{
    return FormatNumberSigned(value, false).str();
}

std::wstring angle(double value)
{
    return FormatSignedOneDecimal(value).str();
}

// Three significant digits; no value for anything not above 0.
std::wstring three_digits(double value)
{
    return PositiveOrDashText(value).str();
}

std::wstring unit_text(const Unit& unit)
{
    return UnitText(&unit).str();
}

// "G %.1f" without trailing zeros and point; no value for no grade.
std::wstring quality_grade_text(double grade)
{
    if (!is_defined(grade) || !(grade > 0.0))
        return no_value_text().str();
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.1f", grade);
    std::wstring digits = buffer;
    // The decimal point ends this loop, so zeros of the whole part survive: 100 is printed as
    // "100.0", loses one zero, then the point, and ends as "100". 6.3 stays "6.3".
    while (!digits.empty() && digits.back() == L'0')
        digits.pop_back();
    if (!digits.empty() && digits.back() == L'.')
        digits.pop_back();
    return L"G " + digits;
}

std::wstring detection_text(uint32_t detection)
{
    // Any detection code other than 1 or 2 is shown as RMS.
    int32_t kind = DETECT_RMS;
    if (detection == 1)
        kind = DETECT_TRUE_0P;
    else if (detection == 2)
        kind = DETECT_TRUE_PP;
    return DetectTypeText(&kind).str();
}

// The word of a keyword (up to the first blank) and the numbers after it,
// read as "%s%d" and "%s%d%d" read them.
struct Keyword {
    // How many numbers followed the word, from 0 to 2. Callers check it before using a and b,
    // because a missing number leaves its field at 0, which is also a possible index.
    int count = 0;
    int a = 0;
    int b = 0;
};

Keyword parse_numbers(const std::string& keyword)
{
    Keyword k;
    char word[256];
    // The word itself counts as one conversion, hence the - 1: "RUN 1 2" scans three items and
    // gives count 2, "DF1" scans one and gives 0, as its digit belongs to the word. An empty
    // keyword makes sscanf return EOF, which the next check lifts back to 0. The width 255 leaves
    // room for the terminator in the buffer.
    k.count = std::sscanf(keyword.c_str(), "%255s%d%d", word, &k.a, &k.b) - 1;
    if (k.count < 0)
        k.count = 0;
    return k;
}

bool starts_with(const std::string& text, const char* word)
{
    // A pure prefix test: "QUALITY_GRADE" also starts with "QUALITY". Callers therefore have to
    // test the longer word first.
    return text.compare(0, std::strlen(word), word) == 0;
}

std::wstring numbered(const std::wstring& text, int n)
{
    return text + L" " + std::to_wstring(n);
}

} // namespace

std::vector<std::wstring> BalReport::DefaultTemplateDirs()
{
    // The order is the search order: Create takes the first directory that holds the template, so
    // GetTemplateDir wins over the application's report directory.
    return {GetTemplateDir(), app_paths().report_template_dir};
}

bool BalReport::Create(const std::wstring& folder, const ProjectBalancer* project)
{
    return Create(folder, project, DefaultTemplateDirs());
}

void BalReport::SetProject(const ProjectBalancer* project)
{
    // Starts the captions afresh, since the QUALITY keyword gives a different text the first time
    // it is met. Without this a second report would begin with the later caption.
    qualityCaptionUsed_ = false;
    project_ = project;
    // Taken once here and compared with the run numbers of the keywords; runs completed afterwards
    // are not seen until SetProject is called again.
    lastRun_ = project != nullptr ? project->GetLastCompleteRun() : -1;
}

bool BalReport::Create(const std::wstring& folder, const ProjectBalancer* project,
                       const std::vector<std::wstring>& templateDirs)
{
    // Both results are cleared before the first early return, so a failed call never leaves the
    // path of an earlier report. The error text is filled only when reading the template fails;
    // the other failures return false with it empty.
    error_.clear();
    reportPath_.clear();
    SetProject(project);
    if (project == nullptr)
        return false;
    // The report is named after the project and must stay in its folder.
    const std::wstring& name = project->GetFileName();
    // The name becomes part of the output path further down, so it is checked before any directory
    // is created.
    if (!is_valid_file_name(name))
        return false;
    if (!is_dir(folder) && create_dirs(folder) != 0)
        return false;

    // One plane has its own template; any other plane count takes the two-plane one.
    const std::wstring templateName = project->GetPlaneCount() == 1 ? L"bal1_templ.rtf" : L"bal2_templ.rtf";
    std::wstring templatePath;
    for (const std::wstring& dir : templateDirs) {
        const std::wstring path = join_path(dir, templateName);
        // An empty directory entry is skipped, as joining it with the name could otherwise match a
        // file outside the listed directories.
        if (!dir.empty() && is_file(path)) {
            templatePath = path;
            break;
        }
    }
    if (templatePath.empty())
        return false;

    std::string templ;
    if (const int failure = sys::read_bounded_file(templatePath, templ); failure != 0) {
        // A template that cannot be opened, or one that fails while it is
        // read: the user is told why.
        const bool opening = failure == ENOENT || failure == EACCES || failure == EPERM;
        // These three codes are taken as failures to open, any other nonzero code as a failure
        // while reading. The message keeps the path, so the user sees which template was meant.
        error_ = (opening ? lang::Messages::ErrOpenFile() : lang::Messages::ErrReadFile()) + L" (" +
                 templatePath + L")";
        const std::wstring detail =
            (opening ? L"Error while opening file (" : L"Error while reading file (") + templatePath + L")";
        utils::UtilsError(error_, detail).Show();
        return false;
    }

    // The first callback delivers plain text, converted to UTF-16, and the second delivers
    // finished RTF. A false from Replace is passed on with the replacement untouched. The lambdas
    // hold this object, so the scanner must not outlive the call.
    RtfTemplateScanner scanner(
        [this](const std::string& keyword, std::u16string& replacement) {
            std::wstring text;
            if (!Replace(keyword, text))
                return false;
            replacement = to_utf16(text);
            return true;
        },
        [this](const std::string& keyword, std::string& rtf) { return Picture(keyword, rtf); });
    // Byte by byte, 2 % of progress per fiftieth of the template.
    std::string document;
    // A template of 1030 bytes gives a stride of 20 and 51 full strides; the test for percent <
    // 100 stops the count after the fiftieth. Below 50 bytes the stride is 0, and the check for it
    // avoids a division by zero; then only the initial 0 is reported.
    const size_t stride = templ.size() / 50;
    int percent = 0;
    if (progress_)
        progress_(percent);
    for (size_t i = 0; i < templ.size(); ++i) {
        scanner.Feed(templ[i], document);
        if (stride > 0 && (i + 1) % stride == 0 && percent < 100) {
            percent += 2;
            if (progress_)
                progress_(percent);
        }
    }
    scanner.Finish(document);

    const std::wstring path = join_path(folder, name + L".rtf");
    StagedFile out;
    if (!out.Open(path) || !out.Write(document) || out.Commit() != 0)
        return false;
    // Set last, so a non-empty path means that opening, writing and committing all succeeded.
    reportPath_ = path;
    return true;
}

void BalReport::SetVectorPainter(VectorPainter painter, int dpiX, int dpiY)
{
    // Without a painter, or with a resolution not above 0, Picture leaves the drawings out and the
    // report is still written.
    painter_ = std::move(painter);
    dpiX_ = dpiX;
    dpiY_ = dpiY;
}

bool BalReport::Picture(const std::string& keyword, std::string& rtf)
{
    // The result has two levels: false means that the keyword is no picture, while true with an
    // empty string means that it is one but nothing can be drawn. VECTOR_CAPTION shares the prefix
    // and is refused here, because Replace answers it with text.
    rtf.clear();
    if (!starts_with(keyword, "VECTOR") || starts_with(keyword, "VECTOR_CAPTION"))
        return false;
    // Handled even when the number does not parse: then nothing is drawn.
    const Keyword k = parse_numbers(keyword);
    // The template counts planes from 1, the vector set from 0: "VECTOR 2" draws plane 1. A
    // missing number gives -1, which the range check below rejects before the painter is called.
    const int plane = k.count >= 1 ? k.a - 1 : -1;
    if (project_ == nullptr || !painter_ || dpiX_ <= 0 || dpiY_ <= 0)
        return true;
    BalancerVectorSet vectors;
    project_->FillPolarVectors(vectors);
    if (plane < 0 || plane >= vectors.GetListCount())
        return true;
    // The picture is 4 inches square: at 96 dpi that is 384 by 384 pixels. The RTF size below is
    // in twips, 4 * 1440 = 5760, so the size on paper stays the same while the resolution changes
    // the detail.
    const int width = 4 * dpiX_;
    const int height = 4 * dpiY_;
    // The canvas starts white, so whatever the painter leaves untouched is white on the page.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
    if (!painter_(vectors, plane, project_->GetPlaneCount(), width, height, pixels))
        return true;
    const std::string metafile = sys::emf_from_pixels(width, height, pixels, dpiX_, dpiY_);
    if (!metafile.empty())
        rtf = rtf_emf_picture(metafile, 5760, 5760); // 4 inches
    return true;
}

std::wstring BalReport::Direction(bool shortForm) const
{
    // Reads the project without a null check, as do the text helpers below; Replace tests the
    // pointer before it calls them.
    const bool against = project_->GetRecord().angles_against_rotation != 0;
    return shortForm ? RotationSuffixText(against).str() : RotationDegreeSuffixText(against).str();
}

std::wstring BalReport::MassText(double mass, double angleDeg) const
{
    // The mass is printed as it comes with the project's mass unit beside it; nothing is converted
    // here.
    return number(mass) + L" " + unit_text(project_->GetRecord().mass_unit) + L", " + angle(angleDeg) +
           Direction();
}

std::wstring BalReport::RunText(int run, int point) const
{
    const BalancerRecord& rec = project_->GetRecord();
    double amplitude = undef_value();
    double phase = undef_value();
    double speed = undef_value();
    // When the readout fails, amplitude and phase are reset, so nothing the call may have written
    // reaches the report; the unit and detection are still printed. The speed is fetched because
    // the call delivers it, but it is not shown.
    if (!project_->GetReadout(run, point, amplitude, phase, speed)) {
        set_undef(amplitude);
        set_undef(phase);
    }
    return number(amplitude) + L" " + unit_text(rec.amplitude_unit) + L" " +
           detection_text(rec.EffectiveDetection()) + L", " + angle(phase) + Direction();
}

std::wstring BalReport::QualityText(double unbalance, double quality) const
{
    const BalancerRecord& rec = project_->GetRecord();
    // The text is empty only when both values are missing; with one of them the line is printed
    // and the formatter handles the other.
    if (!is_defined(unbalance) && !is_defined(quality))
        return std::wstring();
    std::wstring text = number(unbalance) + L" " + unit_text(rec.unbalance_unit) + L", " +
                        FormatNumber(quality, 3, true, false, false, false).str();
    // The verdict needs a defined quality and a grade above 0. The limit itself still passes:
    // grade 6.3 with quality 6.3 is in tolerance, grade 2.5 with quality 3.1 is not.
    if (is_defined(quality) && rec.quality_grade > 0.0) {
        text += L" \u21D2 ";
        text += rec.quality_grade >= quality ? lang::BalancerProtocol::in_tolerance()
                                             : lang::BalancerProtocol::outof_tolerance();
    }
    return text;
}

std::wstring BalReport::DfText(int trial, int point) const
{
    double amplitude = undef_value();
    double phase = undef_value();
    // A factor needs both parts; with the amplitude or the phase missing a single dash stands for
    // the whole.
    if (!project_->GetDynamicFactor(trial, point, amplitude, phase) || !is_defined(amplitude) ||
        !is_defined(phase))
        return L"-";
    return number(amplitude) + L", " + angle(phase) + Direction();
}

std::wstring BalReport::DfCaption(int trial, int point, bool numberedCaption) const
{
    std::wstring text = lang::Balancer::DF();
    // Both indices count from 0 and are printed from 1 without a separator: trial 0 and point 1
    // give the suffix "12".
    if (numberedCaption)
        text += std::to_wstring(trial + 1) + std::to_wstring(point + 1);
    if (!project_->HasValidDf(trial, point))
        return text;
    // The factor of trial t belongs to run t + 1, as run 0 comes before the trial runs. It is
    // called measured when that run has valid readings and the trial weight is known; a valid
    // factor lacking either is called entered.
    const bool measured = project_->RunReadingsValid(trial + 1) && project_->HasTrialWeight(trial);
    return text + L" (" +
           (measured ? lang::BalancerProtocol::measured() : lang::BalancerProtocol::entered()) + L")";
}

bool BalReport::Replace(const std::string& keyword, std::wstring& text)
{
    // False is returned without a project or when a keyword lacks a number it requires. True with
    // an empty text makes the placeholder disappear, which also happens for unknown keywords and
    // for some values that do not exist yet.
    text.clear();
    if (project_ == nullptr)
        return false;
    const ProjectBalancer& p = *project_;
    const BalancerRecord& rec = p.GetRecord();
    const int planes = p.GetPlaneCount();
    const Keyword k = parse_numbers(keyword);
    // The chain below depends on its order, because this matches prefixes: QUALITY_VAL_TOTAL has
    // to come before QUALITY_VAL, and that before QUALITY, just as PLANES comes before PLANE. A
    // new keyword must be placed above any shorter one it begins with.
    const auto is = [&](const char* word) { return starts_with(keyword, word); };

    if (is("CAPTION")) {
        text = lang::MenuBalancer::BalancingReport();
    } else if (is("REMOVE_TRIAL_VAL")) {
        const auto removeText = [&](int plane) -> std::wstring {
            if (!p.HasTrialWeight(plane))
                return L"-";
            // The question is whether the trial weight is removed, so a kept weight answers "no".
            // A plane without a trial weight gets a dash.
            return p.KeepsTrialWeight(plane) ? lang::Common::no() : lang::Common::yes();
        };
        if (planes == 1)
            text = removeText(0);
        else
            text = removeText(0) + L" (" + lang::Balancer::Plane() + L" 1), " + removeText(1) + L" (" +
                   lang::Balancer::Plane() + L" 2)";
    } else if (is("REMOVE_TRIAL")) {
        text = lang::BalancerBasicDlg::RemoveTrial();
    } else if (is("BLADES_VAL")) {
        if (!p.AnyPlaneUsesComponents()) {
            text = lang::BalancerBasicDlg::ComponentsNone();
        } else {
            for (int i = 0; i < planes; ++i) {
                if (i > 0)
                    text += L", ";
                // ComponentsOf takes a flag for the second plane rather than an index, so i == 1
                // selects it. The count goes into a local because the formatter takes a pointer.
                const uint8_t n = static_cast<uint8_t>(p.ComponentsOf(i == 1));
                text += ComponentCountText(&n).str();
                if (planes == 2)
                    text += L" (" + lang::Balancer::Plane() + std::to_wstring(i + 1) + L")";
            }
        }
    } else if (is("BLADES")) {
        text = lang::BalancerBasicDlg::Components();
    } else if (is("NOTES")) {
        text = lang::BalancerProtocol::Notes();
    } else if (is("NAME_VAL")) {
        text = p.GetFileName();
    } else if (is("DATE_VAL")) {
        sys::FILETIME time{};
        // The date is the modification time of the project file; the current local time stands in
        // when it cannot be read.
        if (!GetFileModFileTime(join_path(p.GetFolder(), p.GetFileName()), time))
            now_local(time);
        text = FileTimeDateText(&time).str() + L" " + FileTimeTimeText(&time).str();
    } else if (is("PLANES_VAL")) {
        text = std::to_wstring(planes);
    } else if (is("SPEED_VAL")) {
        text = three_digits(convert(rec.balancing_speed, units::Hz, rec.speed_unit)) + L" " +
               unit_text(rec.speed_unit);
    } else if (is("TRIAL_MASS_VAL")) {
        if (k.count < 1)
            return false;
        // Stays empty, but handled, while the project has no complete run.
        if (lastRun_ >= 0) {
            double mass = 0.0;
            double ang = 0.0;
            p.GetTrialWeight(k.a, mass, ang);
            text = FormatNumberPlain(mass).str() + L" " + unit_text(rec.mass_unit) + L", " + angle(ang) +
                   Direction();
        }
    } else if (is("ROTOR_MASS_VAL")) {
        text = three_digits(convert(rec.rotor_mass, units::kg, rec.rotor_mass_unit)) + L" " +
               unit_text(rec.rotor_mass_unit);
    } else if (is("ROTOR_MASS")) {
        text = lang::BalancerRotorDlg::Mass();
    } else if (is("CORRECTION_RADIUS_VAL")) {
        // A missing number or 1 means the first plane, any other number the second, so the index
        // is always 0 or 1.
        const int plane = (k.count >= 1 && k.a != 1) ? 1 : 0;
        text = three_digits(convert(p.GetPlaneRadius(plane), units::mm, rec.radius_unit)) + L" " +
               unit_text(rec.radius_unit);
    } else if (is("CORRECTION_RADIUS")) {
        text = lang::BalancerRotorDlg::Radius();
        if (k.count >= 1)
            text += L" (" + numbered(lang::Balancer::Plane(), k.a) + L")";
    } else if (is("OPERATING_SPEED_VAL")) {
        // A missing or non-positive operating speed is not an error: the report then says that it
        // equals the balancing speed.
        if (!is_defined(rec.operating_speed) || !(rec.operating_speed > 0.0))
            text = lang::BalancerRotorDlg::sameasbalancingspeed();
        else
            text = three_digits(convert(rec.operating_speed, units::Hz, rec.speed_unit)) + L" " +
                   unit_text(rec.speed_unit);
    } else if (is("OPERATING_SPEED")) {
        text = lang::BalancerRotorDlg::OperatingSpeed();
    } else if (is("QUALITY_GRADE_VAL")) {
        text = quality_grade_text(rec.quality_grade) + L", " + number(p.GetPermissibleUnbalance(0, 0)) +
               L" " + unit_text(rec.unbalance_unit);
    } else if (is("QUALITY_GRADE")) {
        text = lang::BalancerRotorDlg::QualityGrade() + L", " + lang::Balancer::PermUnbalance();
    } else if (is("MASS")) {
        if (k.count < 2)
            return false;
        // The first number is the run, the second the plane. A run after the last complete one
        // leaves the text empty, whereas RUN and EFFECT print that the run is not used.
        if (k.a <= lastRun_) {
            BalancerCorrection c;
            p.GetCorrection(k.a, k.b, c);
            const std::wstring unit = unit_text(rec.mass_unit);
            // A correction may be split over two angles or two components, and then both masses
            // are listed. For components the position replaces the angle, so the short direction
            // suffix without a degree sign is used.
            switch (c.kind) {
            case BalancerCorrection::SplitAngles:
                text = L"(" + MassText(c.mass1, c.angle1) + L"), (" + MassText(c.mass2, c.angle2) + L")";
                break;
            case BalancerCorrection::SplitComponents: {
                const auto component = [&](double mass, int position) {
                    return L"(" + number(mass) + L" " + unit + L", " + lang::Balancer::Component() + L" " +
                           std::to_wstring(position) + Direction(true) + L")";
                };
                text = component(c.mass1, c.position1) + L", " + component(c.mass2, c.position2);
                break;
            }
            default:
                text = MassText(c.mass, c.angle);
                break;
            }
        }
    } else if (is("RUN")) {
        if (k.count < 2)
            return false;
        // With a last complete run of 2, "RUN 2 0" prints the reading and "RUN 3 0" the text for
        // an unused run.
        text = k.a <= lastRun_ ? RunText(k.a, k.b) : lang::BalancerProtocol::NotUsed();
    } else if (is("EFFECT")) {
        if (k.count < 2)
            return false;
        if (k.a <= lastRun_) {
            double initial = undef_value();
            double reduction = undef_value();
            // The call delivers the initial value as well, but only the reduction in percent is
            // added after the run's own reading.
            p.GetVibrationReduction(k.a, k.b, initial, reduction);
            text = RunText(k.a, k.b) + L" / " + number(reduction) + L"%";
        } else {
            text = lang::BalancerProtocol::NotUsed();
        }
    } else if (is("NAME")) {
        text = lang::BalancerProtocol::Name();
    } else if (is("DATE")) {
        text = lang::BalancerProtocol::DateTime();
    } else if (is("PLANES")) {
        text = lang::BalancerBasicDlg::Planes();
    } else if (is("SPEED")) {
        text = lang::BalancerRotorDlg::BalancingSpeed();
    } else if (is("UNBALANCE")) {
        text = lang::Balancer::InitialRunx();
    } else if (is("TRIAL_MASS")) {
        if (k.count >= 1) {
            // The plane number goes in place of "%d"; the language text is
            // never used as a format.
            text = lang::BalancerProtocol::Trial2();
            const size_t at = text.find(L"%d");
            // A translation without "%d" is left as it is, so the caption then carries no plane
            // number.
            if (at != std::wstring::npos)
                text.replace(at, 2, std::to_wstring(k.a));
        } else {
            text = lang::BalancerProtocol::Trial();
        }
    } else if (is("TRIAL_RUN")) {
        text = k.count >= 1 ? numbered(lang::Balancer::TrialRunx(), k.a) : lang::Balancer::TrialRunx();
    } else if (is("CORRECTION_MASS")) {
        text = lang::Balancer::CorrectionWeightx() + L" 1";
    } else if (is("QUALITY_VAL_TOTAL")) {
        if (k.count < 1)
            return false;
        double quality = undef_value();
        double unbalance = undef_value();
        // The project delivers the quality first and the unbalance second, while QualityText takes
        // them the other way round. Both are doubles, so a swap would compile without notice.
        p.GetUnbalanceAndQuality(k.a, quality, unbalance);
        text = QualityText(unbalance, quality);
    } else if (is("QUALITY_VAL")) {
        if (k.count < 2)
            return false;
        double quality = undef_value();
        double unbalance = undef_value();
        p.GetPlaneUnbalance(k.a, k.b, quality, unbalance);
        text = QualityText(unbalance, quality);
    } else if (is("QUALITY")) {
        // The caption depends on how often it was asked for: the first time it names the initial
        // unbalance, afterwards the residual one. The keywords must therefore be resolved in
        // document order, and an extra call for QUALITY would shift the captions that follow.
        text = qualityCaptionUsed_ ? lang::Balancer::ResUnbalanceAndQuality()
                                   : lang::Balancer::InitUnbalanceAndQuality();
        qualityCaptionUsed_ = true;
    } else if (is("TEST_RUN")) {
        text = lang::Balancer::CorrectionRunx() + L" 1, " + lang::Balancer::Effect();
    } else if (is("TRIM_MASS")) {
        if (k.count < 1)
            return false;
        // Counts on from the first correction, which CORRECTION_MASS labels 1: "TRIM_MASS 1" gives
        // number 2. TRIM_RUN does the same after TEST_RUN.
        text = numbered(lang::Balancer::CorrectionWeightx(), k.a + 1);
    } else if (is("TRIM_RUN")) {
        if (k.count < 1)
            return false;
        text = numbered(lang::Balancer::CorrectionRunx(), k.a + 1) + L", " + lang::Balancer::Effect();
    } else if (is("BALANCED_BY")) {
        text = lang::BalancerProtocol::BalancingBy();
    } else if (is("REPORT_BY")) {
        text = lang::BalancerProtocol::ProtocolBy();
    } else if (is("PLANE")) {
        if (k.count < 1)
            return false;
        text = numbered(lang::Balancer::Plane(), k.a);
    } else if (is("POINT")) {
        if (k.count < 1)
            return false;
        // Turns the number into a letter, with 64 just below 'A': 1 gives A and 2 gives B.
        text = lang::Balancer::Point() + L" " + static_cast<wchar_t>(64 + k.a);
    } else if (is("VECTOR_CAPTION")) {
        text = lang::MenuBalancer::BalancingVectors();
    } else if (is("VECTOR")) {
        // As text the placeholder is empty; the report writes the picture
        // itself in its place (Picture).
    } else if (is("DF1_VAL")) {
        text = DfText(0, 0);
    } else if (is("DF2_VAL")) {
        // Trial and point are given from 0. Without both numbers the placeholder becomes empty
        // instead of being refused, unlike the keywords above that return false.
        if (k.count >= 2)
            text = DfText(k.a, k.b);
    } else if (is("DF1")) {
        text = DfCaption(0, 0, false);
    } else if (is("DF2")) {
        if (k.count >= 2)
            text = DfCaption(k.a, k.b, true);
    }
    // Any other keyword: the placeholder disappears.
    return true;
}

} // namespace k7700
