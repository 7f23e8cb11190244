#pragma once
// Fakes of the main runner's devices for the engine's tests: they record what
// the engine asked of them in one shared record (the engine owns the devices)
// and take their time from one fake clock, also the engine's stimulus clock,
// so a whole trial runs in no time and every instant is exact.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "ZandrelDevices.h"

namespace zandrelfakes {

using TimePoint = std::chrono::steady_clock::time_point;

inline TimePoint Now(platform::Clock& clock) { return TimePoint(std::chrono::nanoseconds(clock.NowNs())); }

inline std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(v));
    return text;
}

// A key of the subject: its name and when it comes, in milliseconds after
// the origin of the acquisition it answers.
struct Key {
    std::string name;
    int ms = 0;
};

struct DeviceRecord {
    explicit DeviceRecord(platform::FakeClock& c) : clock(c) {}
    platform::FakeClock& clock;

    // The screen: each call, in order ("fill 0x0000FF", "flip", "text a\nb",
    // "bitmap <path>", "textfile <path>", "format"), and its pages shown.
    std::vector<std::string> screen;
    int presents = 0;
    TimePoint lastPresent{};
    int screensOpened = 0;
    bool screenOpen = false;
    // How long a present takes to return after its page went to the display.
    std::chrono::milliseconds presentReturns{3};
    // What the screen says of its presents' timing.
    bool presentsWaitForSync = true;
    int refreshRate = 60;

    // The sound: whether a device opens, the lengths of the files it can
    // play, by file name, and the
    // reasons it gives for those it refuses; calls as "play <name> <begin>
    // <end>", "measure <name> <begin> <end>".
    bool soundStarts = true;  // false: no sound device to open
    std::map<std::string, float> soundLengths;
    std::map<std::string, std::string> soundRefusals;
    std::vector<std::string> sound;
    int volume = 0;  // decibels
    TimePoint soundEnds{};

    // The input: each acquisition's origin as the engine gave it, the keys
    // the subject presses during key waits (one a look) and in response
    // windows (the front one is pressed in the next acquisition; one after
    // its end is lost). Like a device whose buffer still holds them, it
    // hands over keys stamped before the origin too (a negative time): the
    // engine must pass over them.
    bool inputStarts = true;
    bool inputStarted = false;
    int deviceMask = 0;
    std::vector<std::string> expected;
    std::vector<std::optional<TimePoint>> origins;
    std::deque<std::string> waitKeys;
    std::deque<Key> answers;
};

class FakeScreen : public StimulusScreen {
public:
    explicit FakeScreen(std::shared_ptr<DeviceRecord> r) : m_r(std::move(r)) {
        ++m_r->screensOpened;
        m_r->screenOpen = true;
    }
    ~FakeScreen() override { m_r->screenOpen = false; }
    void SetDisplayFormat(const DISPLAY_FORMAT*) override { m_r->screen.push_back("format"); }
    bool ShowTextFile(const char* path) override { return Op("textfile " + std::string(path)) && Flip(); }
    bool DrawTextLines(const char* text, bool) override { return Op("text " + std::string(text)); }
    bool Fill(COLORREF colour) override { return Op("fill " + Hex(colour)); }
    bool FillAndFlip(COLORREF colour) override { return Fill(colour) && Flip(); }
    bool ClearAndFlip() override { return Op("clear") && Flip(); }
    bool Flip() override {
        if (!Op("flip")) return false;
        ++m_r->presents;
        m_r->lastPresent = Now(m_r->clock);
        m_r->clock.Advance(std::chrono::nanoseconds(m_r->presentReturns).count());
        return true;
    }
    // A picture that is not there cannot be drawn.
    bool DrawBitmapFile(const char* path) override {
        Op("bitmap " + std::filesystem::path(path).filename().string());
        return std::filesystem::exists(path);
    }
    TimePoint GetLastPresent() const override { return m_r->lastPresent; }
    std::uint32_t GetDisplayWindow() const override { return 7; }
    bool PresentsWaitForSync() const override { return m_r->presentsWaitForSync; }
    int RefreshRate() const override { return m_r->refreshRate; }

private:
    bool Op(const std::string& op) {
        m_r->screen.push_back(op);
        return true;
    }
    std::shared_ptr<DeviceRecord> m_r;
};

class FakeSound : public StimulusSound {
public:
    explicit FakeSound(std::shared_ptr<DeviceRecord> r) : m_r(std::move(r)) {}
    bool Init(std::uint32_t) override { return m_r->soundStarts; }
    float LoadAndPlay(const char* path, float beginMs, float endMs) override {
        float length = Segment("play", path, beginMs, endMs);
        if (length >= 0) m_r->soundEnds = Now(m_r->clock) + std::chrono::milliseconds(static_cast<int>(length));
        return length;
    }
    float GetDuration(const char* path, float beginMs, float endMs) override {
        return Segment("measure", path, beginMs, endMs);
    }
    bool SetVolume(int decibels) override {
        m_r->volume = decibels;
        return true;
    }
    bool Stop() override {
        m_r->soundEnds = Now(m_r->clock);
        return true;
    }
    bool IsPlaying() override { return Now(m_r->clock) < m_r->soundEnds; }
    const std::string& GetRefusal() const override { return m_refusal; }

private:
    float Segment(const char* what, const char* path, float beginMs, float endMs) {
        const std::string name = std::filesystem::path(path).filename().string();
        m_r->sound.push_back(std::string(what) + " " + name + " " + std::to_string(static_cast<int>(beginMs)) + " " +
                             std::to_string(static_cast<int>(endMs)));
        auto refused = m_r->soundRefusals.find(name);
        m_refusal = refused == m_r->soundRefusals.end() ? "" : refused->second;
        auto found = m_r->soundLengths.find(name);
        if (found == m_r->soundLengths.end() || !m_refusal.empty()) return -1;
        float end = endMs <= 0 || endMs > found->second ? found->second : endMs;
        return end > beginMs ? end - beginMs : -1;
    }
    std::shared_ptr<DeviceRecord> m_r;
    std::string m_refusal;
};

class FakeInput : public ResponseInput {
public:
    explicit FakeInput(std::shared_ptr<DeviceRecord> r) : m_r(std::move(r)) {}
    bool Start(std::uint32_t, int deviceMask) override {
        m_r->deviceMask = deviceMask;
        m_r->inputStarted = m_r->inputStarts;
        m_error = m_r->inputStarts ? "" : "No Joystick connected.";
        return m_r->inputStarted;
    }
    const std::string& GetErrorText() const override { return m_error; }
    void Quit() override { m_r->inputStarted = false; }
    bool StampsAtRaisedPriority() override { return true; }
    void SetFilters(bool) override {}
    bool AddExpectedKey(const char* name) override {
        m_r->expected.push_back(name);
        return true;
    }
    bool WaitAnyKey(std::uint32_t ms) override {
        if (m_r->waitKeys.empty()) {
            m_r->clock.AdvanceMs(ms);
            return false;
        }
        m_taken = {{m_r->waitKeys.front(), 0}};
        m_r->waitKeys.pop_front();
        return true;
    }
    bool IsEscapeCollected() override {
        bool escape = false;
        for (const Key& k : m_taken) escape = escape || k.name == "VK_ESCAPE";
        m_taken.clear();
        return escape;
    }
    bool StartAcquisition(std::optional<TimePoint> origin) override {
        m_r->origins.push_back(origin);
        if (!m_r->inputStarted) return false;
        const TimePoint now = Now(m_r->clock);
        m_origin = origin && *origin <= now ? *origin : now;
        m_acquiring = true;
        m_taken.clear();
        return true;
    }
    bool StopAcquisition() override {
        // A key that came before the stop is this acquisition's; a later one
        // is lost with it. Once the acquisition took a key, the keys after it
        // are the next acquisitions'.
        if (m_acquiring && m_taken.empty() && !m_r->answers.empty()) {
            if (KeyTime(m_r->answers.front()) <= Now(m_r->clock))
                Take();
            else
                m_r->answers.pop_front();
        }
        m_acquiring = false;
        return true;
    }
    bool IsAcquiring() const override { return m_acquiring; }
    TimePoint GetAcquisitionOrigin() const override { return m_origin; }
    bool WaitForResponseUntil(TimePoint deadline, bool stopOnResponse, bool stopOnTimeout) override {
        if (m_acquiring && !m_r->answers.empty() && KeyTime(m_r->answers.front()) <= deadline) {
            const TimePoint at = KeyTime(m_r->answers.front());
            if (at > Now(m_r->clock)) m_r->clock.Advance((at - Now(m_r->clock)).count());
            Take();
            if (stopOnResponse) m_acquiring = false;
            return true;
        }
        if (deadline > Now(m_r->clock)) m_r->clock.Advance((deadline - Now(m_r->clock)).count());
        if (stopOnTimeout) {
            if (m_acquiring && !m_r->answers.empty()) m_r->answers.pop_front();
            m_acquiring = false;
        }
        return false;
    }
    int GetResponseCount() override { return static_cast<int>(m_taken.size()); }
    std::string GetResponseName(int i) override { return m_taken.at(static_cast<size_t>(i)).name; }
    int GetResponseTime(int i) override { return m_taken.at(static_cast<size_t>(i)).ms; }
    std::string GetFirstResponseName() override { return m_taken.empty() ? "" : m_taken.front().name; }
    int GetFirstResponseTime() override { return m_taken.empty() ? 0 : m_taken.front().ms; }

private:
    TimePoint KeyTime(const Key& k) const { return m_origin + std::chrono::milliseconds(k.ms); }
    void Take() {
        m_taken.push_back(m_r->answers.front());
        m_r->answers.pop_front();
    }
    std::shared_ptr<DeviceRecord> m_r;
    std::string m_error;
    bool m_acquiring = false;
    TimePoint m_origin{};
    std::vector<Key> m_taken;
};

// The devices of one engine on the record; the screen is as large as
// width by height, and reads the pictures that exist.
inline ZandrelDevices MakeFakeDevices(const std::shared_ptr<DeviceRecord>& record, int width = 800, int height = 600) {
    ZandrelDevices devices;
    devices.screenSize = [width, height](int* w, int* h) {
        *w = width;
        *h = height;
        return width > 0;
    };
    devices.openScreen = [record](int, int) -> std::unique_ptr<StimulusScreen> {
        return std::make_unique<FakeScreen>(record);
    };
    devices.canReadBitmapFile = [](const char* path) { return std::filesystem::exists(path); };
    devices.sound = std::make_unique<FakeSound>(record);
    devices.input = std::make_unique<FakeInput>(record);
    devices.clock = &record->clock;
    return devices;
}

}  // namespace zandrelfakes
