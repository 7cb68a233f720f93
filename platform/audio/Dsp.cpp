#include "platform/audio/Dsp.h"

namespace rw::dsp {

namespace {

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

void PingPong(Mix& m, int delayFrames, float feedback, float level, float toReverb) {
    std::vector<float> left(delayFrames), right(delayFrames);
    float dampL = 0, dampR = 0;
    constexpr float kDark = 0.45f;
    int k = 0;
    for (int i = 0; i < m.frames; ++i) {
        const float yl = left[k], yr = right[k];
        dampL += (yr - dampL) * kDark;
        dampR += (yl - dampR) * kDark;
        left[k] = m.delay[i] + dampL * feedback;
        right[k] = dampR * feedback;
        m.l[i] += yl * level;
        m.r[i] += yr * level;
        m.reverb[i] += (yl + yr) * toReverb;
        if (++k == delayFrames) k = 0;
    }
}

void Reverb(Mix& m, float level, float size, float damp) {
    Comb c1(1427), c2(1559), c3(1693), c4(1823);
    Allpass l1(601), l2(227), r1(631), r2(251);
    const int predelay = Frames(0.018f);
    std::vector<float> pre(predelay);
    int k = 0;
    for (int i = 0; i < m.frames; ++i) {
        const float x = pre[k] * 0.2f;
        pre[k] = m.reverb[i];
        if (++k == predelay) k = 0;
        const float sum =
            c1(x, size, damp) + c2(x, size, damp) + c3(x, size, damp) + c4(x, size, damp);
        m.l[i] += l2(l1(sum)) * level;
        m.r[i] += r2(r1(sum)) * level;
    }
}

AudioClip Finish(const char* name, Mix& m, float peak, bool compact) {
    std::vector<float>().swap(m.delay);
    std::vector<float>().swap(m.reverb);
    // Tails are never longer than their loops, so one fold is enough.
    const int tail = std::min(m.frames - m.loop, m.loop);
    Accumulate(m.l.data(), m.l.data() + m.loop, tail, 1.0f);
    Accumulate(m.r.data(), m.r.data() + m.loop, tail, 1.0f);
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

}  // namespace rw::dsp
