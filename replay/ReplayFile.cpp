/*
 * Turns a Journal into the bytes of a replay and back. EncodeReplay lays the plain fields down
 * through Writer, has EncodeStream pack frames, steps and operations into one range-coded block,
 * and ends with a checksum. DecodeReplay takes the same fields in the same order through Reader,
 * settles versions, checksum and counts first, and then lets DecodeStream unpack the block under
 * those counts. The two directions hold no common description of the layout: a field, a model or
 * an order changed on one side must change on the other too.
 */
#include "replay/ReplayFile.h"

#include <array>
#include <cmath>
#include <cstring>

#include "platform/Bits.h"
#include "replay/RangeCoder.h"

namespace rw::replay {

namespace {

// ---- Plain little-endian fields ------------------------------------------------------------

class Writer {
public:
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // Shifts the bytes out of an unsigned copy, lowest first, so the host's own byte order has no
    // part in it: the 16-bit value 0x0102 goes out as 02 01.
    template <class T>
    void Le(T value) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // Floating-point values travel as their bit patterns, so they come back exactly, with no
    // rounding through text.
    void F32(float v) { Le(BitCast<std::uint32_t>(v)); }
    void F64(double v) { Le(BitCast<std::uint64_t>(v)); }
    std::vector<std::uint8_t> out;
};

// Reads fields in sequence and remembers failure: a read that does not fit leaves both its target
// and the position alone and sets failed(). A caller may therefore read a row of fields unchecked
// and ask once at the end, as long as it uses none of them before asking.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Bytes(void* p, std::size_t n) {
        // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + n could with a
        // huge n.
        if (bytes_.size() - at_ < n) return Fail();
        std::memcpy(p, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    template <class T>
    bool Le(T& value) {
        using U = std::make_unsigned_t<T>;
        if (bytes_.size() - at_ < sizeof(T)) return Fail();
        U u = 0;
        // Each byte is widened to U before the shift, since the last byte of a 64-bit field moves
        // up by 56 bits, too far for an int.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<U>(static_cast<U>(bytes_[at_ + i]) << (8 * i));
        at_ += sizeof(T);
        value = static_cast<T>(u);
        return true;
    }
    // Goes through a local, so v keeps its old value when the bytes run out.
    bool F32(float& v) {
        std::uint32_t u = 0;
        if (!Le(u)) return false;
        v = BitCast<float>(u);
        return true;
    }
    bool F64(double& v) {
        std::uint64_t u = 0;
        if (!Le(u)) return false;
        v = BitCast<double>(u);
        return true;
    }
    // A view into the caller's bytes, not a copy, so it lives only as long as they do. An empty
    // result can also be a rightful Take(0); failed() tells the two apart.
    std::span<const std::uint8_t> Take(std::size_t n) {
        if (bytes_.size() - at_ < n) {
            Fail();
            return {};
        }
        auto s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }
    std::size_t left() const { return bytes_.size() - at_; }
    bool failed() const { return failed_; }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// ---- Saved values --------------------------------------------------------------------------

enum : std::uint8_t { kInt = 0, kFloat = 1, kText = 2 };
// Lengths in bytes, held to by both readers of saved values: the header's and the one inside the
// input stream.
constexpr std::size_t kLongestKey = 64;
constexpr std::size_t kLongestText = 1024;

// A 16-bit count, then for each entry the key's length, the key, a kind byte and the value. A
// two-letter key with an int takes 1 + 2 + 1 + 4 = 8 bytes.
void WriteValues(Writer& w, const std::vector<StoredEntry>& values) {
    w.Le(static_cast<std::uint16_t>(values.size()));
    for (const StoredEntry& e : values) {
        w.Le(static_cast<std::uint8_t>(e.key.size()));
        w.Bytes(e.key.data(), e.key.size());
        if (const auto* i = std::get_if<std::int32_t>(&e.value)) {
            w.Le(kInt);
            w.Le(*i);
        } else if (const auto* f = std::get_if<float>(&e.value)) {
            w.Le(kFloat);
            w.F32(*f);
        } else {
            const auto& t = std::get<std::string>(e.value);
            w.Le(kText);
            w.Le(static_cast<std::uint16_t>(t.size()));
            w.Bytes(t.data(), t.size());
        }
    }
}

// Returns false in two ways: with a reason in error when a value is refused, and with error left
// empty when the bytes simply ran out. DecodeReplay relies on that difference to choose its
// message. Entries read before the failure stay in values.
bool ReadValues(Reader& r, std::vector<StoredEntry>& values, std::string& error) {
    std::uint16_t count = 0;
    if (!r.Le(count)) return false;
    if (count > kMostValues) {
        error = "it claims " + std::to_string(count) + " saved values (at most " +
                std::to_string(kMostValues) + ")";
        return false;
    }
    for (std::uint16_t k = 0; k < count; ++k) {
        std::uint8_t length = 0, kind = 0;
        if (!r.Le(length)) return false;
        if (length == 0 || length > kLongestKey) {
            error = "a saved value has a key of " + std::to_string(length) + " bytes";
            return false;
        }
        StoredEntry e;
        e.key.resize(length);
        if (!r.Bytes(e.key.data(), length) || !r.Le(kind)) return false;
        if (kind == kInt) {
            std::int32_t i = 0;
            if (!r.Le(i)) return false;
            e.value = i;
        } else if (kind == kFloat) {
            float f = 0;
            if (!r.F32(f)) return false;
            // Four arbitrary bytes can spell NaN or infinity, so the bit pattern has to be checked
            // after the read.
            if (!std::isfinite(f)) {
                error = "the saved value \"" + e.key + "\" is not a finite number";
                return false;
            }
            e.value = f;
        } else if (kind == kText) {
            std::uint16_t n = 0;
            if (!r.Le(n)) return false;
            if (n > kLongestText) {
                error = "the saved text \"" + e.key + "\" is " + std::to_string(n) + " bytes long";
                return false;
            }
            // n is at most kLongestText here, so even a false length sets little memory aside
            // before the read finds the bytes missing.
            std::string t(n, '\0');
            if (!r.Bytes(t.data(), n)) return false;
            e.value = std::move(t);
        } else {
            error = "the saved value \"" + e.key + "\" has an unknown kind";
            return false;
        }
        values.push_back(std::move(e));
    }
    return true;
}

// ---- The input stream ----------------------------------------------------------------------

struct StreamModels {
    // One set serves a whole stream. Both sides start from fresh models and each coded decision
    // adjusts the one it used, so the decoder must ask the same models in the same order or
    // everything after the first difference comes out wrong. Each field has its own model so that
    // the habits of one do not blur the odds of another.
    IntModel step, fixedSteps, slider, tilt, operation, valueCount, intValue;
    BitModel jumpKey, introKey, hasOperation, slot;
};

// The stream's counterpart of WriteValues. The count and the ints go through models; lengths,
// characters and floats go as raw bits at fixed widths, which the decoder must match: 8 for a
// key's length, 2 for the kind, 16 for a text's length.
void EncodeValuesInStream(RangeEncoder& e, StreamModels& m,
                          const std::vector<StoredEntry>& values) {
    m.valueCount.Encode(e, static_cast<std::int64_t>(values.size()));
    for (const StoredEntry& v : values) {
        e.EncodeDirect(static_cast<std::uint32_t>(v.key.size()), 8);
        // Through unsigned char, so a character above 127 does not turn into a large number by
        // sign extension.
        for (char c : v.key) e.EncodeDirect(static_cast<unsigned char>(c), 8);
        if (const auto* i = std::get_if<std::int32_t>(&v.value)) {
            e.EncodeDirect(kInt, 2);
            m.intValue.Encode(e, *i);
        } else if (const auto* f = std::get_if<float>(&v.value)) {
            e.EncodeDirect(kFloat, 2);
            e.EncodeDirect(BitCast<std::uint32_t>(*f), 32);
        } else {
            const auto& t = std::get<std::string>(v.value);
            e.EncodeDirect(kText, 2);
            e.EncodeDirect(static_cast<std::uint32_t>(t.size()), 16);
            for (char c : t) e.EncodeDirect(static_cast<unsigned char>(c), 8);
        }
    }
}

// Bytes that run out are not noticed here: the decoder then supplies zeros, and DecodeStream asks
// overran() at the end of the frame. Until then the limits on count, key and text keep the work
// small. Unlike ReadValues, each false return here comes with a reason.
bool DecodeValuesInStream(RangeDecoder& d, StreamModels& m, std::vector<StoredEntry>& values,
                          std::string& error) {
    const std::int64_t count = m.valueCount.Decode(d);
    if (count < 0 || count > static_cast<std::int64_t>(kMostValues)) {
        error = "an operation carries " + std::to_string(count) + " saved values";
        return false;
    }
    for (std::int64_t k = 0; k < count; ++k) {
        StoredEntry v;
        const std::uint32_t length = d.DecodeDirect(8);
        if (length == 0 || length > kLongestKey) {
            error = "an operation's saved value has a key of " + std::to_string(length) + " bytes";
            return false;
        }
        for (std::uint32_t i = 0; i < length; ++i)
            v.key.push_back(static_cast<char>(d.DecodeDirect(8)));
        const std::uint32_t kind = d.DecodeDirect(2);
        if (kind == kInt) {
            const std::int64_t i = m.intValue.Decode(d);
            // The model yields 64-bit numbers, so the range is checked before the cast, which
            // would otherwise quietly change the value.
            if (i < INT32_MIN || i > INT32_MAX) {
                error = "an operation's saved value \"" + v.key + "\" is out of range";
                return false;
            }
            v.value = static_cast<std::int32_t>(i);
        } else if (kind == kFloat) {
            const float f = BitCast<float>(d.DecodeDirect(32));
            if (!std::isfinite(f)) {
                error = "an operation's saved value \"" + v.key + "\" is not a finite number";
                return false;
            }
            v.value = f;
        } else if (kind == kText) {
            const std::uint32_t n = d.DecodeDirect(16);
            if (n > kLongestText) {
                error = "an operation's saved text is " + std::to_string(n) + " bytes long";
                return false;
            }
            std::string t;
            for (std::uint32_t i = 0; i < n; ++i) t.push_back(static_cast<char>(d.DecodeDirect(8)));
            v.value = std::move(t);
        } else {
            // Two bits can also spell 3, which stands for no kind.
            error = "an operation's saved value has an unknown kind";
            return false;
        }
        values.push_back(std::move(v));
    }
    return true;
}

// Codes the journal frame by frame: the frame's step, its number of fixed steps, their inputs,
// then its operations. Steps and steering go as differences from the last value, so frame steps of
// 20, 20, 21 are coded as 20, 0, 1. The frames' fixedSteps must add up to the size of steps, and
// the operations must be in frame order with no frame past the last one, as Recorder::Finish
// leaves them.
std::vector<std::uint8_t> EncodeStream(const Journal& j) {
    RangeEncoder e;
    StreamModels m;
    int lastStep = 0;
    int lastSlider = 0, lastTilt = 0;
    // Both cursors run on through the whole journal and are not reset at a frame, since steps and
    // operations are flat lists.
    std::size_t step = 0, op = 0;
    for (std::size_t f = 0; f < j.frames.size(); ++f) {
        const FrameRecord& frame = j.frames[f];
        m.step.Encode(e, frame.step - lastStep);
        lastStep = frame.step;
        m.fixedSteps.Encode(e, frame.fixedSteps);
        // The slider and tilt differences carry over from one frame to the next, so a slider at
        // rest codes zeros throughout.
        for (int k = 0; k < frame.fixedSteps; ++k, ++step) {
            const FixedStepRecord& s = j.steps[step];
            e.Encode(m.jumpKey, s.jumpKey);
            e.Encode(m.introKey, s.introKey);
            m.slider.Encode(e, s.slider - lastSlider);
            m.tilt.Encode(e, s.tilt - lastTilt);
            lastSlider = s.slider;
            lastTilt = s.tilt;
        }
        for (; op < j.operations.size() && j.operations[op].frame == f; ++op) {
            const OperationRecord& o = j.operations[op];
            // A 1 goes before each operation and a 0 closes the frame, so no count is needed: two
            // operations give 1, 1, 0, and the usual empty frame a single 0 that soon costs very
            // little.
            e.Encode(m.hasOperation, 1);
            e.Encode(m.slot, o.slot == Slot::Update);
            m.operation.Encode(e, static_cast<int>(o.operation));
            if (o.operation == Operation::Continue) EncodeValuesInStream(e, m, o.values);
        }
        e.Encode(m.hasOperation, 0);
    }
    return e.Finish();
}

// Undoes EncodeStream, adding each difference to the last value. The three counts come from the
// header and cap what is appended to j, which must start with those lists empty. On false, j holds
// whatever was decoded so far.
bool DecodeStream(std::span<const std::uint8_t> bytes, std::uint32_t frames, std::uint32_t steps,
                  std::uint32_t operations, Journal& j, std::string& error) {
    RangeDecoder d(bytes);
    StreamModels m;
    // Kept in 64 bits, so a damaged difference gives a sum that fails the range checks instead of
    // wrapping round into range.
    std::int64_t lastStep = 0, lastSlider = 0, lastTilt = 0;
    // The steering limits in the stored whole units, so the decoded numbers can be compared
    // without going back to floating point.
    const std::int64_t tiltLimit = static_cast<std::int64_t>(kTiltRange * kSteeringUnits);
    const std::int64_t sliderLimit = static_cast<std::int64_t>(kSliderRange * kSteeringUnits);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::int64_t step = lastStep + m.step.Decode(d);
        if (step < kShortestFrame || step > kLongestFrame) {
            error = "frame " + std::to_string(f) + " lasts " + std::to_string(step) + "/" +
                    std::to_string(kStepsPerSecond) + " s, outside 1/500 to 1/10 s";
            return false;
        }
        lastStep = step;
        const std::int64_t fixed = m.fixedSteps.Decode(d);
        // The order of the tests matters: the last one adds fixed to an unsigned size, where a
        // negative number would wrap. With 10 steps claimed and 9 read, a frame of 2 is refused,
        // since 11 > 10.
        if (fixed < 0 || fixed > kMostFixedStepsPerFrame || j.steps.size() + fixed > steps) {
            error = "frame " + std::to_string(f) + " claims " + std::to_string(fixed) +
                    " fixed steps, more than its inputs hold";
            return false;
        }
        j.frames.push_back({static_cast<std::uint16_t>(step), static_cast<std::uint8_t>(fixed)});
        for (std::int64_t k = 0; k < fixed; ++k) {
            FixedStepRecord s;
            s.jumpKey = d.Decode(m.jumpKey) != 0;
            s.introKey = d.Decode(m.introKey) != 0;
            const std::int64_t slider = lastSlider + m.slider.Decode(d);
            const std::int64_t tilt = lastTilt + m.tilt.Decode(d);
            // Checked before the casts to 16 bits below, and before the value becomes the base for
            // the next difference.
            if (slider < -sliderLimit || slider > sliderLimit) {
                error = "fixed step " + std::to_string(j.steps.size()) +
                        " has the slider outside its range";
                return false;
            }
            if (tilt < -tiltLimit || tilt > tiltLimit) {
                error = "fixed step " + std::to_string(j.steps.size()) +
                        " has a tilt beyond the sensor's range";
                return false;
            }
            s.slider = static_cast<std::int16_t>(slider);
            s.tilt = static_cast<std::int16_t>(tilt);
            lastSlider = slider;
            lastTilt = tilt;
            j.steps.push_back(s);
        }
        // Ends at the 0 that closes the frame. Damaged input could go on giving 1s, and then the
        // claimed number of operations ends the loop.
        while (d.Decode(m.hasOperation)) {
            if (j.operations.size() >= operations) {
                error =
                    "frame " + std::to_string(f) + " holds more operations than the file claims";
                return false;
            }
            OperationRecord o;
            o.frame = f;
            o.slot = d.Decode(m.slot) ? Slot::Update : Slot::Input;
            const std::int64_t code = m.operation.Decode(d);
            // Takes Jump and Death as the first and last codes: an operation numbered outside them
            // would be refused here.
            if (code < static_cast<int>(Operation::Jump) ||
                code > static_cast<int>(Operation::Death)) {
                error = "frame " + std::to_string(f) + " holds an unknown operation";
                return false;
            }
            o.operation = static_cast<Operation>(code);
            // Continue alone has values in the stream, as in EncodeStream; looking for them after
            // another operation would throw off all that follows.
            if (o.operation == Operation::Continue && !DecodeValuesInStream(d, m, o.values, error))
                return false;
            j.operations.push_back(std::move(o));
        }
        // Asked once a frame instead of at each decision, as the limits above bound what the zeros
        // past the end can add. When the bytes run out inside frame 12, counted from 0, the
        // message says 12 frames were whole.
        if (d.overran()) {
            error = "the input stream ends after " + std::to_string(f) + " of its " +
                    std::to_string(frames) + " frames";
            return false;
        }
    }
    // The checks in the loop stop a stream that holds too much; this one catches a stream that
    // holds too little.
    if (j.steps.size() != steps || j.operations.size() != operations) {
        error = "the input stream holds " + std::to_string(j.steps.size()) + " fixed steps and " +
                std::to_string(j.operations.size()) + " operations, the file claims " +
                std::to_string(steps) + " and " + std::to_string(operations);
        return false;
    }
    return true;
}

}  // namespace

// The common CRC-32 of zlib and PNG, low bit first: the text "123456789" gives 0xCBF43926, and no
// bytes at all give 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    // Built at compile time. Entry n is what eight single-bit steps make of the byte n, so the
    // loop below can take a whole byte at once.
    static constexpr auto kTable = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = kTable[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The order of the calls is the file's layout, and DecodeReplay must follow it.
std::vector<std::uint8_t> EncodeReplay(const Journal& j) {
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.Le(kFormatVersion);
    w.Le(j.simulationVersion);
    w.F32(j.fixedStep);
    for (const Random::State& s : {j.sceneRandom, j.startRandom}) {
        w.Le(s.state);
        w.Le(s.inc);
    }
    w.F64(j.startClock.time);
    w.F64(j.startClock.fixedTime);
    w.F64(j.startClock.unscaledTime);
    w.F64(j.startClock.accumulator);
    w.Le(j.startClock.frameCount);
    // Packed as bits 1, 2 and 4: a run that starts in a frame and is interpolated, but not
    // invulnerable, gives 5.
    w.Le(static_cast<std::uint8_t>((j.startsInFrame ? 1u : 0u) | (j.invulnerable ? 2u : 0u) |
                                   (j.interpolated ? 4u : 0u)));
    WriteValues(w, j.values);
    w.Le(j.score);
    w.Le(j.coins);
    w.F64(j.seconds);
    w.Le(static_cast<std::uint32_t>(j.frames.size()));
    w.Le(static_cast<std::uint32_t>(j.steps.size()));
    w.Le(static_cast<std::uint32_t>(j.operations.size()));
    w.Le(static_cast<std::uint32_t>(j.hashes.size()));
    for (std::uint32_t h : j.hashes) w.Le(h);
    w.Le(j.finalHash);
    // Coded into a buffer of its own because its length has to stand before it.
    const std::vector<std::uint8_t> stream = EncodeStream(j);
    w.Le(static_cast<std::uint32_t>(stream.size()));
    w.Bytes(stream.data(), stream.size());
    // The checksum is computed before Le appends it, so it covers everything but itself.
    w.Le(Crc32(w.out));
    return std::move(w.out);
}

// Checks go from the general to the particular: the opening letters, the versions, the checksum,
// then the fields. A replay of another version is thus reported as that and not as damaged. On
// false, j may be partly filled and should not be used; on success, error is left as it was.
bool DecodeReplay(std::span<const std::uint8_t> bytes, Journal& j, std::string& error) {
    j = Journal();
    auto fail = [&](std::string why) {
        error = "not a replay this game can play: " + why;
        return false;
    };
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("it does not start with \"RWRP\"");
    // Four letters, two 16-bit versions and the four-byte checksum make 12 bytes. With that many
    // present, the reads of letters, versions and checksum below cannot fail, so their results are
    // not looked at.
    if (bytes.size() < sizeof kMagic + 8) return fail("it is cut short");
    // Stops short of the checksum, so left() counts only what comes before it.
    Reader r(bytes.first(bytes.size() - 4));
    char magic[4];
    std::uint16_t format = 0;
    r.Bytes(magic, 4);
    r.Le(format);
    r.Le(j.simulationVersion);
    if (format != kFormatVersion)
        return fail("its format version is " + std::to_string(format) + ", this build reads " +
                    std::to_string(kFormatVersion));
    if (j.simulationVersion != kSimulationVersion)
        return fail("it was played by simulation version " + std::to_string(j.simulationVersion) +
                    ", this build simulates version " + std::to_string(kSimulationVersion));
    std::uint32_t stored = 0;
    Reader tail(bytes.last(4));
    tail.Le(stored);
    if (stored != Crc32(bytes.first(bytes.size() - 4)))
        return fail("its checksum does not match: it is damaged or cut short");

    // The results of these reads are ignored on purpose: r remembers a failure, and failed() is
    // asked below before the numbers are judged.
    r.F32(j.fixedStep);
    for (Random::State* s : {&j.sceneRandom, &j.startRandom}) {
        r.Le(s->state);
        r.Le(s->inc);
    }
    r.F64(j.startClock.time);
    r.F64(j.startClock.fixedTime);
    r.F64(j.startClock.unscaledTime);
    r.F64(j.startClock.accumulator);
    r.Le(j.startClock.frameCount);
    std::uint8_t flags = 0;
    r.Le(flags);
    if (flags > 7) return fail("it has flags this build does not know");
    j.startsInFrame = (flags & 1u) != 0;
    j.invulnerable = (flags & 2u) != 0;
    j.interpolated = (flags & 4u) != 0;
    std::string why;
    // An empty reason means that the bytes ran out inside the values.
    if (!ReadValues(r, j.values, why)) return fail(why.empty() ? "it is cut short" : why);
    std::uint32_t frames = 0, steps = 0, operations = 0, hashes = 0;
    r.Le(j.score);
    r.Le(j.coins);
    r.F64(j.seconds);
    r.Le(frames);
    r.Le(steps);
    r.Le(operations);
    r.Le(hashes);
    if (r.failed()) return fail("it is cut short");
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(j.fixedStep >= 0.002f && j.fixedStep <= 0.1f))
        return fail("its fixed step is out of range");
    const EngineClock& c = j.startClock;
    for (double v : {c.time, c.fixedTime, c.unscaledTime, c.accumulator, j.seconds})
        if (!std::isfinite(v) || v < 0) return fail("its clocks are not sound");
    if (c.frameCount < 0 || c.accumulator > 1) return fail("its clocks are not sound");
    if (frames > kMostFrames || steps > kMostFixedSteps || operations > kMostOperations)
        return fail("it claims more frames, fixed steps or operations than a run can hold");
    // The recorder takes a hash before a step when the steps already done are a nonzero multiple
    // of the interval, so the last chance comes at steps - 1. A run of exactly one interval has no
    // hash, one step more gives one. Zero steps are set apart because steps - 1 would wrap.
    if (hashes != (steps == 0 ? 0 : (steps - 1) / kHashEveryFixedSteps))
        return fail("it holds " + std::to_string(hashes) + " state hashes for " +
                    std::to_string(steps) + " fixed steps");
    // The 8 are the final hash and the stream's length. Three hashes thus need 20 bytes, and that
    // is known before the list is sized.
    if (r.left() < static_cast<std::size_t>(hashes) * 4 + 8) return fail("it is cut short");
    j.hashes.resize(hashes);
    for (std::uint32_t& h : j.hashes) r.Le(h);
    r.Le(j.finalHash);
    std::uint32_t streamLength = 0;
    r.Le(streamLength);
    // Must match exactly, so extra bytes between the stream and the checksum are refused too.
    if (r.left() != streamLength) return fail("its input stream's length does not match the file");
    const auto stream = r.Take(streamLength);
    if (r.failed()) return fail("it is cut short");
    // No more frames than the stream could possibly hold before any memory is set aside.
    j.frames.reserve(std::min<std::size_t>(frames, 1u << 16));
    if (!DecodeStream(stream, frames, steps, operations, j, why)) return fail(why);
    // The small allowance is for rounding in the summed frame times.
    if (j.seconds > FramesSeconds(j) + 1e-6)
        return fail("it claims a run of " + std::to_string(j.seconds) + " s, longer than its " +
                    std::to_string(FramesSeconds(j)) + " s of inputs");
    return true;
}

}  // namespace rw::replay
