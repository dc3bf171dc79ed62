/*
 * Reads the text of a rig file into a Rig and computes the signals that a rig describes. LoadRig
 * passes a file's text to ParseRig, which strips comments and gives the remaining lines to
 * ReadLine; that either changes the current Section or hands key and words to the reader for that
 * section. The section is carried from line to line, so a heading must precede the lines it
 * governs. ChannelSignal::Value divides by intervals and time constants that the readers have
 * checked to be above 0, and takes the shaft angle from RigTacho::Turns. RigRotor::OrderOf reduces
 * masses and influence coefficients to a single order.
 */
#include "tests/boardsim/rig.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace boardsim
{

namespace
{

constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kRadiansPerDegree = M_PI / 180.0;
// The tacho's highest speed: a turn must span some samples at the lowest
// rate (32768 S/s).
constexpr double kMostTachoHz = 16000.0;

// Uses floor, not truncation, so negative turns wrap upwards: -0.25 gives 0.75. Dropping whole
// turns before the factor 2π keeps the arguments of sine and cosine small at late times.
double Fraction(double x)
{
    return x - std::floor(x);
}

bool Whole(double x)
{
    return x == std::floor(x);
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A number in the C form whatever the locale ("1e6", "-30", "0.05").
bool Number(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    // from_chars skips no blanks and takes no leading plus sign, so "+5" fails. The test at == end
    // rejects trailing text such as "5Hz", and isfinite rejects "inf" and "nan", which from_chars
    // accepts.
    const auto [at, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && at == end && std::isfinite(value);
}

// A whole number from `low` to `high`.
bool Index(const std::string& word, int32_t low, int32_t high, int32_t& value)
{
    // Parsed as a double first, so "2.0" and "1e1" also count as whole numbers. The range check
    // comes before the cast, which would be undefined for a value outside int32_t.
    double x = 0.0;
    if (!Number(word, x) || !Whole(x) || x < low || x > high)
        return false;
    value = static_cast<int32_t>(x);
    return true;
}

// Where the lines of a section go.
struct Section {
    // Stays NONE until the first heading, which lets ReadLine refuse lines before it. The channel
    // counts only for CHANNEL, the board for BOARD and CHANNEL.
    enum Kind { NONE, BOARD, CHANNEL, ROTOR } kind = NONE;
    int32_t board = 0;   // from 0
    int32_t channel = 0; // from 0
};

// "[board N]", "[board N channel C]" or "[rotor]".
bool ReadSection(const std::string& inside, Section& section, std::string& error)
{
    // Works on a local Section and copies it out only on success, so a bad heading leaves the
    // caller's section as it was. "board 2 channel 3" becomes board 1, channel 2, since the file
    // counts from 1 and the arrays from 0.
    const std::vector<std::string> w = Words(inside);
    Section s;
    int32_t board = 0;
    int32_t channel = 0;
    if (w.size() == 1 && w[0] == "rotor") {
        s.kind = Section::ROTOR;
    } else if ((w.size() == 2 || w.size() == 4) && w[0] == "board" && Index(w[1], 1, kRigBoards, board)) {
        s.kind = Section::BOARD;
        s.board = board - 1;
        if (w.size() == 4) {
            if (w[2] != "channel" || !Index(w[3], 1, kRigChannels, channel)) {
                error = "a channel is 1 to 4";
                return false;
            }
            s.kind = Section::CHANNEL;
            s.channel = channel - 1;
        }
    } else {
        error = "a section is [board N], [board N channel C] or [rotor], N 1 to 8, C 1 to 4";
        return false;
    }
    section = s;
    return true;
}

// The line's numbers, as many as `count` (or `other` when it is not 0).
bool Numbers(const std::vector<std::string>& words, size_t count, size_t other, std::vector<double>& values,
             std::string& error, const char* what)
{
    values.clear();
    // Each word is parsed before the count is checked, so a word that is no number is reported
    // ahead of a wrong count.
    for (const std::string& word : words) {
        double x = 0.0;
        if (!Number(word, x)) {
            error = "\"" + word + "\" is not a number";
            return false;
        }
        values.push_back(x);
    }
    if (values.size() != count && (other == 0 || values.size() != other)) {
        error = std::string("expected ") + what;
        return false;
    }
    return true;
}

// Stores a value only after its checks pass. A repeated key replaces the earlier value, unlike the
// tones of a channel, which add up.
bool ReadBoardLine(const std::string& key, const std::vector<std::string>& words, RigBoard& board,
                   std::string& error)
{
    std::vector<double> v;
    if (key == "noise") {
        if (!Numbers(words, 2, 0, v, error, "noise = peak counts, seed"))
            return false;
        // 8388607 is 2^23 - 1, the largest 24-bit sample. The seed's limit lies below 2^53, up to
        // which a double holds every whole number exactly, so the cast to uint64_t loses nothing.
        if (!Whole(v[0]) || v[0] < 0.0 || v[0] > 8388607.0 || !Whole(v[1]) || v[1] < 0.0 || v[1] > 9.0e15) {
            error = "noise needs whole counts 0 to 8388607 and a whole seed";
            return false;
        }
        board.noise = static_cast<int32_t>(v[0]);
        board.seed = static_cast<uint64_t>(v[1]);
        return true;
    }
    if (key == "tacho") {
        if (!Numbers(words, 1, 3, v, error, "tacho = Hz, or tacho = Hz at the start, Hz at the end, seconds"))
            return false;
        // Numbers has let through only one or three values. One value sets both ends to the same
        // speed with 0 seconds, which RigTacho::Constant recognises.
        const bool ramp = v.size() == 3;
        const double to = ramp ? v[1] : v[0];
        if (v[0] < 0.0 || v[0] > kMostTachoHz || to < 0.0 || to > kMostTachoHz || (ramp && !(v[2] > 0.0))) {
            error = "a tacho runs at 0 to 16000 Hz, a ramp takes more than 0 s";
            return false;
        }
        board.tacho = RigTacho{v[0], to, ramp ? v[2] : 0.0};
        return true;
    }
    error = "a board's lines are noise and tacho";
    return false;
}

// The keys tone, order, impact and current append, so repeated lines sum in ChannelSignal::Value;
// dc, gain and icp fault overwrite. Angles stay in degrees here and are converted when the signal
// is computed.
bool ReadChannelLine(const std::string& key, const std::vector<std::string>& words, RigChannel& channel,
                     std::string& error)
{
    std::vector<double> v;
    ChannelSignal& s = channel.signal;
    if (key == "tone") {
        if (!Numbers(words, 3, 0, v, error, "tone = Hz, peak counts, phase in degrees"))
            return false;
        if (v[0] < 0.0 || v[1] < 0.0) {
            error = "a tone's Hz and counts are 0 or more";
            return false;
        }
        s.tones.push_back({v[0], v[1], v[2]});
        return true;
    }
    if (key == "order") {
        if (!Numbers(words, 3, 0, v, error, "order = order, peak counts, lag in degrees"))
            return false;
        if (!(v[0] > 0.0) || v[1] < 0.0) {
            error = "an order is above 0, its counts 0 or more";
            return false;
        }
        s.orders.push_back({v[0], v[1], v[2]});
        return true;
    }
    if (key == "impact") {
        if (!Numbers(words, 4, 0, v, error, "impact = every s, Hz, peak counts, time constant in s"))
            return false;
        if (!(v[0] > 0.0) || v[1] < 0.0 || v[2] < 0.0 || !(v[3] > 0.0)) {
            error = "an impact's interval and time constant are above 0, its Hz and counts 0 or more";
            return false;
        }
        s.impacts.push_back({v[0], v[1], v[2], v[3]});
        return true;
    }
    if (key == "current") {
        if (!Numbers(words, 5, 0, v, error,
                     "current = line Hz, peak counts, slip, poles, sideband peak counts"))
            return false;
        // A slip below 0.5 keeps the lower sideband, line·(1 - 2·slip), above 0 Hz. A 50 Hz line
        // at slip 0.02 has its sidebands at 48 and 52 Hz.
        if (!(v[0] > 0.0) || v[1] < 0.0 || v[2] < 0.0 || v[2] >= 0.5 || !Whole(v[3]) || v[3] < 2.0 ||
            std::fmod(v[3], 2.0) != 0.0 || v[4] < 0.0) {
            error =
                "a current needs line Hz above 0, slip 0 to below 0.5, an even number of poles and counts 0 "
                "or more";
            return false;
        }
        s.currents.push_back({v[0], v[1], v[2], v[3], v[4]});
        return true;
    }
    if (key == "dc") {
        if (!Numbers(words, 1, 0, v, error, "dc = word"))
            return false;
        if (!Whole(v[0]) || v[0] < 0.0 || v[0] > 65535.0) {
            error = "a DC word is a whole number 0 to 65535";
            return false;
        }
        channel.dc = static_cast<uint16_t>(v[0]);
        return true;
    }
    if (key == "gain") {
        if (!Numbers(words, 1, 0, v, error, "gain = factor"))
            return false;
        // The board reports it as a float.
        if (!(v[0] > 0.0) || v[0] > 1.0e6) {
            error = "a gain is above 0 and at most 1000000";
            return false;
        }
        channel.gain = v[0];
        return true;
    }
    if (key == "icp fault") {
        if (!Numbers(words, 1, 0, v, error, "icp fault = 0 or 1"))
            return false;
        if (v[0] != 0.0 && v[0] != 1.0) {
            error = "an icp fault is 0 or 1";
            return false;
        }
        channel.icpFault = v[0] == 1.0;
        return true;
    }
    error = "a channel's lines are tone, order, impact, current, dc, gain and icp fault";
    return false;
}

// "plane P unbalance", "plane P weight" or "board B channel C plane P".
bool ReadRotorLine(const std::string& key, const std::vector<std::string>& words, RigRotor& rotor,
                   std::string& error)
{
    const std::vector<std::string> k = Words(key);
    std::vector<double> v;
    int32_t plane = 0;
    int32_t board = 0;
    int32_t channel = 0;
    // The size is tested first, so the indexing that follows stays within the words. A key of the
    // right shape whose numbers are out of range falls through to the general error at the end.
    const bool mass = k.size() == 3 && k[0] == "plane" && (k[2] == "unbalance" || k[2] == "weight");
    const bool influence = k.size() == 6 && k[0] == "board" && k[2] == "channel" && k[4] == "plane";
    if (mass && Index(k[1], 1, 99, plane)) {
        if (!Numbers(words, 2, 0, v, error, "grams, degrees"))
            return false;
        if (v[0] < 0.0) {
            error = "grams are 0 or more";
            return false;
        }
        // A plane's first mention creates a zero entry, and further masses add to it as vectors,
        // unbalance and weight alike. So 10 g at 0 degrees and 10 g at 180 degrees cancel, but for
        // rounding.
        rotor.planes[plane] += std::polar(v[0], v[1] * kRadiansPerDegree);
        return true;
    }
    if (influence && Index(k[1], 1, kRigBoards, board) && Index(k[3], 1, kRigChannels, channel) &&
        Index(k[5], 1, 99, plane)) {
        if (!Numbers(words, 2, 0, v, error, "peak counts per gram, degrees of lag"))
            return false;
        if (v[0] < 0.0) {
            error = "an influence coefficient is 0 or more counts per gram";
            return false;
        }
        // Board and channel are stored from 0, the plane as written because it is the key into
        // planes. A second coefficient for the same channel and plane is kept too, and OrderOf
        // adds both.
        rotor.influences.push_back(
            {board - 1, channel - 1, plane, std::polar(v[0], v[1] * kRadiansPerDegree)});
        return true;
    }
    error = "a rotor's lines are plane P unbalance, plane P weight and board B channel C plane P (P 1 to 99)";
    return false;
}

bool ReadLine(const std::string& line, Section& section, Rig& rig, std::string& error)
{
    // Needs a line that is trimmed and not empty, since front and back are undefined on an empty
    // string; ParseRig skips blank lines for that reason.
    if (line.front() == '[') {
        if (line.back() != ']') {
            error = "a section ends with ]";
            return false;
        }
        if (!ReadSection(line.substr(1, line.size() - 2), section, error))
            return false;
        // A channel's section replaces the default tone even when it lists nothing.
        if (section.kind == Section::CHANNEL)
            rig.boards[section.board].channels[section.channel].listed = true;
        return true;
    }
    // Splits at the first equals sign. A second one ends up among the words and is refused there
    // as not a number.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        error = "expected key = numbers";
        return false;
    }
    std::string key;
    // Joins the key's words with single spaces, so "icp   fault" still matches "icp fault".
    for (const std::string& word : Words(line.substr(0, equals)))
        key += (key.empty() ? "" : " ") + word;
    const std::vector<std::string> words = Words(line.substr(equals + 1));
    switch (section.kind) {
    case Section::BOARD:
        return ReadBoardLine(key, words, rig.boards[section.board], error);
    case Section::CHANNEL:
        return ReadChannelLine(key, words, rig.boards[section.board].channels[section.channel], error);
    case Section::ROTOR:
        return ReadRotorLine(key, words, rig.rotor, error);
    case Section::NONE:
        break;
    }
    error = "a line before the first section";
    return false;
}

} // namespace

// The integral of Speed over time. With 10 to 50 Hz over 20 s, t = 10 gives 100 + 40·100/40 = 200
// turns and t = 20 gives 600; after that 50 turns are added per second. Both branches meet at the
// end of the ramp, so the shaft angle does not jump.
double RigTacho::Turns(double t) const
{
    // Must come first: with 0 seconds the ramp formula would divide by zero.
    if (Constant())
        return from * t;
    if (t <= seconds)
        return from * t + (to - from) * t * t / (2.0 * seconds);
    return (from + to) / 2.0 * seconds + to * (t - seconds);
}

double RigTacho::Speed(double t) const
{
    if (Constant())
        return from;
    return t < seconds ? from + (to - from) * t / seconds : to;
}

double ChannelSignal::Value(const RigTacho& tacho, double t) const
{
    double x = 0.0;
    // The phase is added in turns, after the whole cycles of hz·t are dropped.
    for (const RigTone& tone : tones)
        x += tone.amplitude * std::sin(kTwoPi * (Fraction(tone.hz * t) + tone.phase / 360.0));
    // On a standing shaft the angle would stay at -0.5 turns, and order 1 with lag 0 would add a
    // constant -amplitude. A ramp that starts at 0 Hz is not constant and is computed.
    if (!orders.empty() && !(tacho.Constant() && tacho.from <= 0.0)) {
        // From the first rising edge, at half a turn.
        const double turns = tacho.Turns(t) - 0.5;
        // Order 2 with lag 90 peaks an eighth of a turn, 45 degrees, after the edge. Turns are
        // negative before the first edge, which Fraction handles.
        for (const RigOrder& order : orders)
            x += order.amplitude *
                 std::cos(kTwoPi * Fraction(order.order * turns) - order.lag * kRadiansPerDegree);
    }
    for (const RigImpact& impact : impacts) {
        if (t < 0.5)
            continue;
        // The impacts so far, the latest `since` ago: the imaginary part of
        // A·e^((−1/tau + i·2π·hz)·since)·(1 + r + … + r^(count − 1)), each
        // earlier impact one interval further on, r = e^((−1/tau + i·2π·hz)·every).
        const double count = std::floor((t - 0.5) / impact.every) + 1.0;
        // With an impact every 1 s and t = 2.7, count is floor(2.2) + 1 = 3 and since is 2.2 - 2 =
        // 0.2 s.
        const double since = t - 0.5 - (count - 1.0) * impact.every;
        const auto turn = [](double magnitude, double turns) {
            return std::polar(magnitude, kTwoPi * Fraction(turns));
        };
        const std::complex<double> latest =
            turn(impact.amplitude * std::exp(-since / impact.tau), impact.hz * since);
        const std::complex<double> r = turn(std::exp(-impact.every / impact.tau), impact.hz * impact.every);
        // Computes r^count directly. Whole turns may be dropped from one interval before
        // multiplying because count is a whole number; this keeps the product small after many
        // impacts.
        const std::complex<double> rn =
            turn(std::exp(-count * impact.every / impact.tau), count * Fraction(impact.hz * impact.every));
        // The closed form of the geometric sum takes the same work however many impacts have
        // passed. Only the imaginary part, the sine, is the signal.
        x += (latest * (1.0 - rn) / (1.0 - r)).imag();
    }
    // The sideband counts apply to each of the two sidebands. At slip 0 both fall on the line
    // frequency and raise its peak to amplitude + 2·sideband.
    for (const RigCurrent& current : currents) {
        const double low = current.line * (1.0 - 2.0 * current.slip);
        const double high = current.line * (1.0 + 2.0 * current.slip);
        x +=
            current.amplitude * std::sin(kTwoPi * Fraction(current.line * t)) +
            current.sideband * (std::sin(kTwoPi * Fraction(low * t)) + std::sin(kTwoPi * Fraction(high * t)));
    }
    return x;
}

std::optional<RigOrder> RigRotor::OrderOf(int32_t board, int32_t channel) const
{
    // Separates a channel without coefficients, which gets no order, from one whose planes carry
    // no mass, which gets an order of amplitude 0.
    bool named = false;
    std::complex<double> v;
    for (const Influence& i : influences) {
        if (i.board != board || i.channel != channel)
            continue;
        named = true;
        const auto plane = planes.find(i.plane);
        // The product multiplies the magnitudes and adds the angles: 100 counts per gram at 30
        // degrees times 5 g at 60 degrees is 500 counts with a lag of 90 degrees.
        if (plane != planes.end())
            v += i.coefficient * plane->second;
    }
    if (!named)
        return std::nullopt;
    return RigOrder{1.0, std::abs(v), std::arg(v) / kRadiansPerDegree};
}

bool ParseRig(const std::string& text, Rig& rig, std::string& error)
{
    // Starts from defaults, so nothing of an earlier rig survives. An empty text is valid and
    // yields this default rig.
    rig = Rig{};
    std::istringstream in(text);
    Section section;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts blank and comment lines too, so the number in an error matches the file.
        ++number;
        line = line.substr(0, line.find('#'));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        // Trimming includes the carriage return that getline leaves on files with CRLF line ends;
        // otherwise a heading would not end with its bracket.
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        std::string what;
        if (!ReadLine(line, section, rig, what)) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        }
    }
    return true;
}

bool LoadRig(const std::string& path, Rig& rig, std::string& error)
{
    // The error_code overload reports a failure without throwing. Testing for a regular file also
    // refuses a directory, which some platforms let an ifstream open. On these failures the rig is
    // left untouched, as ParseRig has not run.
    std::error_code failed;
    std::ifstream in(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path, failed) || !in) {
        error = "cannot be read";
        return false;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    return ParseRig(text, rig, error);
}

} // namespace boardsim
