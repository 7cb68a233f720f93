/*
 * Builds looping stereo clips from notes, with an echo and a reverb. A block carries dry left and
 * right signals plus two sends: PingPong reads the delay send and adds to the reverb send, so it
 * has to run before Reverb. Session mixes its placed notes block by block and does so twice, first
 * to find the peak and then to write the scaled clip, while the free Finish works on a mix already
 * held whole. Both fold the sound that rings past the loop's end back onto its start, so the loop
 * repeats without a cut.
 */
#include "platform/audio/Dsp.h"

namespace rw::dsp {

namespace {

// A feedback delay whose repeats grow duller through a one-pole low-pass. With damp 0 and feedback
// 0.8, an impulse of 1 comes out after the buffer's length as 1, then 0.8, then 0.64. The length
// must be at least 1, as the buffer is read before any check.
class Comb {
public:
    explicit Comb(int length) : buffer_(length) {}
    float operator()(float x, float feedback, float damp) {
        const float y = buffer_[k_];
        // Written so the filter's own state passes through one multiply and one add a sample.
        store_ = store_ * damp + y * (1.0f - damp);
        buffer_[k_] = x + store_ * feedback;
        if (++k_ == static_cast<int>(buffer_.size())) k_ = 0;
        return y;
    }

private:
    std::vector<float> buffer_;
    float store_ = 0;
    int k_ = 0;
};

// Smears an impulse into a dense series: an input of 1 gives -1 at once, then 1, 0.5 and 0.25,
// each one buffer length apart.
class Allpass {
public:
    explicit Allpass(int length) : buffer_(length) {}
    float operator()(float x) {
        const float y = buffer_[k_];
        buffer_[k_] = x + y * 0.5f;
        if (++k_ == static_cast<int>(buffer_.size())) k_ = 0;
        return y - x;
    }

private:
    std::vector<float> buffer_;
    int k_ = 0;
};

}  // namespace

PingPong::PingPong(int delayFrames, float feedback, float level, float toReverb)
    : left_(delayFrames),
      right_(delayFrames),
      feedback_(feedback),
      level_(level),
      toReverb_(toReverb) {}

void PingPong::operator()(Block& b) {
    constexpr float kDark = 0.45f;
    const int length = static_cast<int>(left_.size());
    // A delay of zero frames means no echo, and the buffers are then empty and must not be
    // indexed.
    if (length == 0) return;
    for (int i = 0; i < b.n; ++i) {
        const float yl = left_[k_], yr = right_[k_];
        dampL_ += (yr - dampL_) * kDark;
        dampR_ += (yl - dampR_) * kDark;
        // Each side is fed from the other side's damped output, and new sound enters on the left
        // only, so the repeats alternate left, right, left.
        left_[k_] = b.delay[i] + dampL_ * feedback_;
        right_[k_] = dampR_ * feedback_;
        b.l[i] += yl * level_;
        b.r[i] += yr * level_;
        b.reverb[i] += (yl + yr) * toReverb_;
        if (++k_ == length) k_ = 0;
    }
}

// The comb lengths share no common factor, so their repeats seldom coincide. Left and right take
// the same comb sum through allpasses of different lengths, which makes the two sides differ.
struct Reverb::Lines {
    Comb c1{1427}, c2{1559}, c3{1693}, c4{1823};
    Allpass l1{601}, l2{227}, r1{631}, r2{251};
    std::vector<float> pre = std::vector<float>(static_cast<std::size_t>(Frames(0.018f)));
    int k = 0;
};

Reverb::Reverb(float level, float size, float damp)
    : lines_(std::make_unique<Lines>()), level_(level), size_(size), damp_(damp) {}

// Defined here because destroying the unique_ptr needs the complete Lines type.
Reverb::~Reverb() = default;

void Reverb::operator()(Block& b) {
    Lines& d = *lines_;
    const int predelay = static_cast<int>(d.pre.size());
    for (int i = 0; i < b.n; ++i) {
        // Read before the slot is overwritten, so the input arrives one full predelay buffer late.
        const float x = d.pre[d.k] * 0.2f;
        d.pre[d.k] = b.reverb[i];
        if (++d.k == predelay) d.k = 0;
        const float sum = d.c1(x, size_, damp_) + d.c2(x, size_, damp_) + d.c3(x, size_, damp_) +
                          d.c4(x, size_, damp_);
        b.l[i] += d.l2(d.l1(sum)) * level_;
        b.r[i] += d.r2(d.r1(sum)) * level_;
    }
}

AudioClip Finish(const char* name, Mix& m, float peak, bool compact) {
    // Swapping with an empty vector gives the memory back, which clear() would not, before the
    // clip is allocated.
    std::vector<float>().swap(m.delay);
    std::vector<float>().swap(m.reverb);
    // Tails are never longer than their loops, so one fold is enough.
    const int tail = std::min(m.frames - m.loop, m.loop);
    // With 100 frames and a loop of 80, frames 80 to 99 are added onto frames 0 to 19.
    Accumulate(m.l.data(), m.l.data() + m.loop, tail, 1.0f);
    Accumulate(m.r.data(), m.r.data() + m.loop, tail, 1.0f);
    // Starts above zero so that a silent mix does not divide by zero; its samples simply stay 0.
    float high = 1e-9f;
    for (int i = 0; i < m.loop; ++i)
        high = std::max(high, std::max(std::fabs(m.l[i]), std::fabs(m.r[i])));
    const float g = peak / high;
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = kRate;
    clip.channels = 2;
    const auto size = static_cast<std::size_t>(m.loop) * 2;
    if (compact) {
        // The same rounding as ToPcm16 gives the float clip, without holding the float clip.
        clip.pcm.resize(size);
        auto to16 = [](float v) {
            return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
        };
        for (int i = 0; i < m.loop; ++i) {
            clip.pcm[2 * i] = to16(m.l[i] * g);
            clip.pcm[2 * i + 1] = to16(m.r[i] * g);
        }
        return clip;
    }
    clip.samples.resize(size);
    float* out = clip.samples.data();
    for (int i = 0; i < m.loop; ++i) {
        out[2 * i] = m.l[i] * g;
        out[2 * i + 1] = m.r[i] * g;
    }
    return clip;
}

namespace {
constexpr int kBlock = 4096;
}  // namespace

// Mixes frames 0 to end in blocks and hands each finished block to the sink with its first frame,
// so only one block of mixed sound is held at a time.
template <class Sink>
void Session::MixBlocks(int end, Sink&& sink) const {
    // Fresh effects each time: a second mix must hear exactly what the first did.
    PingPong echo(echo_.delayFrames, echo_.feedback, echo_.level, echo_.toReverb);
    Reverb hall(hall_.level, hall_.size, hall_.damp);
    Block b(kBlock);
    for (int first = 0; first < end; first += kBlock) {
        b.Clear(std::min(kBlock, end - first));
        const int last = first + b.n;
        // In the order the score played them, so every sample sums its notes as it always has.
        for (const Placed& p : score_) {
            // Cuts the note to this block. A note of 200 frames starting at 4000 gives 96 frames
            // to the first block and the remaining 104, read from offset 96 of its take, to the
            // second.
            const int from = std::max(p.start, first), to = std::min(p.start + p.frames, last);
            if (from >= to) continue;
            const float* take = p.take->data() + (from - p.start);
            const int at = from - first, n = to - from;
            Accumulate(b.l.data() + at, take, n, p.route.left);
            Accumulate(b.r.data() + at, take, n, p.route.right);
            if (p.route.delay != 0) Accumulate(b.delay.data() + at, take, n, p.route.delay);
            if (p.route.reverb != 0) Accumulate(b.reverb.data() + at, take, n, p.route.reverb);
        }
        echo(b);
        hall(b);
        sink(first, b);
    }
}

// Needs frames_ to be at least loop_, since a negative tail would turn into a huge buffer size.
AudioClip Session::Finish(const char* name, float peak, bool compact) {
    // Tails are never longer than their loops, so one fold is enough.
    const int tail = std::min(frames_ - loop_, loop_);
    // The loop's start, with the tail folded onto it: the only part the first mix keeps.
    std::vector<float> headL(static_cast<std::size_t>(tail)), headR(headL.size());
    float high = 1e-9f;
    auto loud = [&](float l, float r) {
        high = std::max(high, std::max(std::fabs(l), std::fabs(r)));
    };
    MixBlocks(frames_, [&](int first, const Block& b) {
        for (int i = 0; i < b.n; ++i) {
            const int at = first + i;
            if (at < tail) {
                headL[at] = b.l[i];
                headR[at] = b.r[i];
            } else if (at < loop_) {
                // Frames from tail to loop_ get nothing folded onto them, so their level is
                // already final.
                loud(b.l[i], b.r[i]);
            } else if (at - loop_ < tail) {
                headL[at - loop_] += b.l[i];
                headR[at - loop_] += b.r[i];
            }
        }
    });
    // The head is measured only now, because the folded tail may have raised its peak.
    for (int i = 0; i < tail; ++i) loud(headL[i], headR[i]);
    const float g = peak / high;

    AudioClip clip;
    clip.name = name;
    clip.sampleRate = kRate;
    clip.channels = 2;
    const auto size = static_cast<std::size_t>(loop_) * 2;
    // The same rounding as ToPcm16 gives the float clip, without holding the float clip.
    auto to16 = [](float v) {
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    };
    auto put = [&](int i, float l, float r) {
        if (compact) {
            clip.pcm[2 * i] = to16(l * g);
            clip.pcm[2 * i + 1] = to16(r * g);
        } else {
            clip.samples[2 * i] = l * g;
            clip.samples[2 * i + 1] = r * g;
        }
    };
    if (compact)
        clip.pcm.resize(size);
    else
        clip.samples.resize(size);
    for (int i = 0; i < tail; ++i) put(i, headL[i], headR[i]);
    // The second mix can stop at loop_, as the tail is already in the head buffers.
    MixBlocks(loop_, [&](int first, const Block& b) {
        // Skips the frames written from the head. With a tail of 5000, the first block writes
        // nothing and the second starts at i = 904, which is frame 5000.
        for (int i = std::max(0, tail - first); i < b.n; ++i) put(first + i, b.l[i], b.r[i]);
    });
    return clip;
}

}  // namespace rw::dsp
